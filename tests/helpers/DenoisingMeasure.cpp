/*
 * Builds a test recording from spoken sentences, with half a second of silence on each side and
 * room noise of each channel's own. It then scores a cleaned channel against that recording in 10
 * ms frames. Loud speech frames show how much the speech energy changed, and frames with no speech
 * nearby show how much noise energy was removed. The length is cut to whole frames, so frame
 * indexing in energy stays inside the buffers.
 */
#include "DenoisingMeasure.h"

#include "Recordings.h"

namespace
{
// Energy of a signal over the 10 ms frames `selected` picks.
double energy (const float* samples, const std::vector<bool>& selected, int frameLength)
{
    // Sums squares in double, so long runs of small samples keep their precision.
    double sum = 0.0;
    for (size_t frame = 0; frame < selected.size(); ++frame)
        if (selected[frame])
            for (int i = 0; i < frameLength; ++i)
                sum += (double) samples[(int) frame * frameLength + i] * samples[(int) frame * frameLength + i];
    return sum;
}

double decibels (double energyRatio)
{
    return 10.0 * std::log10 (energyRatio);
}
} // namespace

NoisySpeech makeNoisySpeech (double sampleRate, int numChannels)
{
    const auto spoken = spokenSentences (sampleRate);
    // Nothing can be built without sentences, and callers get an empty recording.
    if (spoken.getNumSamples() == 0)
        return {};

    // Half a second of room before and after the speech, and noise some 35 dB below the speech's peak.
    const auto margin = (int) (0.5 * sampleRate);
    const auto frameLength = (int) (sampleRate / 100.0);
    // At 48 kHz a frame is 480 samples and the margin is 24000. With 100000 spoken samples the
    // total is 148000, which cuts to 308 frames, or 147840. The margin exceeds a frame, so only
    // trailing silence is lost.
    const auto length = (spoken.getNumSamples() + 2 * margin) / frameLength * frameLength;

    NoisySpeech recording;
    recording.speech.setSize (numChannels, length);
    recording.noisy.setSize (numChannels, length);
    recording.speech.clear();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        recording.speech.copyFrom (channel, margin, spoken, 0, 0, spoken.getNumSamples());
        // The seed 1 + channel gives every channel different noise under the same speech.
        recording.noisy.copyFrom (channel, 0, roomNoise (length, sampleRate, 0.01f, 1 + channel), 0, 0, length);
        recording.noisy.addFrom (channel, 0, recording.speech, channel, 0, length);
    }

    return recording;
}

Denoising measureDenoising (const NoisySpeech& recording, const float* cleaned, int channel, double sampleRate)
{
    const auto frameLength = (int) (sampleRate / 100.0);
    const auto numFrames = recording.speech.getNumSamples() / frameLength;

    // Speech frames: within 25 dB of the loudest. Pauses: no speech at all within 100 ms either side.
    std::vector<float> speechLevel ((size_t) numFrames);
    for (int frame = 0; frame < numFrames; ++frame)
        speechLevel[(size_t) frame] = recording.speech.getRMSLevel (channel, frame * frameLength, frameLength);

    const auto loudest = *std::max_element (speechLevel.begin(), speechLevel.end());
    std::vector<bool> speaking ((size_t) numFrames), pausing ((size_t) numFrames);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        // A gain of -25 dB is about 0.056. With a loudest frame RMS of 0.3, frames at 0.0169 or
        // above count as speech.
        speaking[(size_t) frame] = speechLevel[(size_t) frame] >= loudest * juce::Decibels::decibelsToGain (-25.0f);

        bool quietAround = true;
        // Ten frames on each side make 100 ms. Near the ends the window is clamped, so fewer
        // neighbours are checked there.
        for (int near = juce::jmax (0, frame - 10); near <= juce::jmin (numFrames - 1, frame + 10); ++near)
            quietAround = quietAround && speechLevel[(size_t) near] < 1.0e-4f;
        pausing[(size_t) frame] = quietAround;
    }

    Denoising result;
    result.pauseFrames = (int) std::count (pausing.begin(), pausing.end(), true);
    result.noiseReductionDb = decibels (energy (recording.noisy.getReadPointer (channel), pausing, frameLength)
                                        / juce::jmax (1.0e-30, energy (cleaned, pausing, frameLength)));
    result.speechChangeDb = decibels (energy (cleaned, speaking, frameLength)
                                      / energy (recording.speech.getReadPointer (channel), speaking, frameLength));
    return result;
}
