// The product's main job end to end: a noisy speech recording through the renderer and the built bundle comes out
// with the noise in the pauses far down and the speech at its level.

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
// Energy of a signal over the 10 ms frames `selected` picks.
double energy (const float* samples, const std::vector<bool>& selected, int frameLength)
{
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

class RenderDenoising : public RenderTest<double>
{
};

TEST_P (RenderDenoising, PausesLoseTheirNoiseAndSpeechKeepsItsLevel)
{
    const auto sampleRate = GetParam();
    const auto spoken = spokenSentences (sampleRate);
    ASSERT_GT (spoken.getNumSamples(), 0);

    // Half a second of room before and after the speech, and noise some 35 dB below the speech's peak.
    const auto margin = (int) (0.5 * sampleRate);
    const auto frameLength = (int) (sampleRate / 100.0);
    const auto numFrames = (spoken.getNumSamples() + 2 * margin) / frameLength;
    const auto length = numFrames * frameLength;

    juce::AudioBuffer<float> speech (1, length);
    speech.clear();
    speech.copyFrom (0, margin, spoken, 0, 0, spoken.getNumSamples());

    juce::AudioBuffer<float> noisy (1, length);
    noisy.copyFrom (0, 0, roomNoise (length, sampleRate, 0.01f), 0, 0, length);
    noisy.addFrom (0, 0, speech, 0, 0, length);

    const auto inputFile = folder.getChildFile ("noisy.wav");
    const auto outputFile = folder.getChildFile ("cleaned.wav");
    writeRecording (inputFile, noisy, sampleRate, 24);

    const auto run = runRenderer ({ inputFile.getFullPathName(), outputFile.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto cleaned = readRecording (outputFile);
    ASSERT_EQ (cleaned.audio.getNumSamples(), length);

    // Speech frames: within 25 dB of the loudest. Pauses: no speech at all within 100 ms either side.
    std::vector<float> speechLevel ((size_t) numFrames);
    for (int frame = 0; frame < numFrames; ++frame)
        speechLevel[(size_t) frame] = speech.getRMSLevel (0, frame * frameLength, frameLength);

    const auto loudest = *std::max_element (speechLevel.begin(), speechLevel.end());
    std::vector<bool> speaking ((size_t) numFrames), pausing ((size_t) numFrames);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        speaking[(size_t) frame] = speechLevel[(size_t) frame] >= loudest * juce::Decibels::decibelsToGain (-25.0f);

        bool quietAround = true;
        for (int near = juce::jmax (0, frame - 10); near <= juce::jmin (numFrames - 1, frame + 10); ++near)
            quietAround = quietAround && speechLevel[(size_t) near] < 1.0e-4f;
        pausing[(size_t) frame] = quietAround;
    }

    ASSERT_GT (std::count (pausing.begin(), pausing.end(), true), 100) << "the recording needs pauses of a second";

    const auto* out = cleaned.audio.getReadPointer (0);
    const auto noiseReduction = decibels (energy (noisy.getReadPointer (0), pausing, frameLength)
                                          / juce::jmax (1.0e-30, energy (out, pausing, frameLength)));
    const auto speechChange = decibels (energy (out, speaking, frameLength)
                                        / energy (speech.getReadPointer (0), speaking, frameLength));

    RecordProperty ("noiseReductionInPausesDb", juce::String (noiseReduction, 1).toStdString());
    RecordProperty ("speechLevelChangeDb", juce::String (speechChange, 2).toStdString());
    EXPECT_GE (noiseReduction, 20.0) << "noise in the pauses is down by only " << noiseReduction << " dB";
    EXPECT_NEAR (speechChange, 0.0, 3.0) << "speech level changed by " << speechChange << " dB";
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          RenderDenoising,
                          testing::Values (44100.0, 48000.0),
                          [] (const testing::TestParamInfo<double>& info)
                          { return "At" + std::to_string ((int) info.param) + "Hz"; });
} // namespace
