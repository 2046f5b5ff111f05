/*
 * Writes and reads audio files through JUCE's basic formats, makes synthetic room noise, and loads
 * the spoken sentences resampled to a given rate and normalised. It also measures denoising on 10
 * ms frames chosen from the clean speech: how much noise is removed in pauses, and how much the
 * speech level changes. bestLag aligns an output with its reference by cross-correlation.
 */
#include "Recordings.h"

#include "SpokenSentences.h"

#include <gtest/gtest.h>

#include <limits>


void writeRecording (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    // The old file is deleted first because JUCE's file output stream appends to an existing file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    // Quality index 5 of Ogg Vorbis is about 160 kbit/s; the other formats have no quality settings.
    const auto quality = format->getQualityOptions().isEmpty() ? 0 : 5;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitDepth, {}, quality));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    // The writer now owns the stream, so the pointer is released only after the writer exists. If
    // the writer could not be made, the unique_ptr still frees the stream.
    stream.release();

    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

Recording readRecording (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    Recording recording;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return recording;
    }

    recording.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Both channel-copy flags are set, so a mono file fills a second channel if the buffer had
    // one.
    reader->read (&recording.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    recording.sampleRate = reader->sampleRate;
    recording.bitDepth = (int) reader->bitsPerSample;
    recording.formatName = reader->getFormatName();
    return recording;
}

// A one-pole low-pass of white noise (coefficient 0.98) plus a 50 Hz hum of amplitude 0.5, scaled
// so its RMS equals `level`. The same seed always gives the same noise.
juce::AudioBuffer<float> roomNoise (int numSamples, double sampleRate, float level, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (1, numSamples);
    auto* samples = noise.getWritePointer (0);

    float rumble = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        rumble = 0.98f * rumble + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
        const auto hum = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 50.0f * (float) (i / sampleRate));
        samples[i] = rumble + hum;
    }

    noise.applyGain (level / noise.getRMSLevel (0, 0, numSamples));
    return noise;
}

juce::AudioBuffer<float> spokenSentences (double sampleRate)
{
    const auto spoken = readRecording (juce::File (juce::CharPointer_UTF8 (spokenSentencesPath)));
    // For a 22050 Hz recording taken to 48000 Hz, the ratio is about 0.459, so the result has
    // about 2.18 times as many samples.
    const auto ratio = spoken.sampleRate / sampleRate;
    juce::AudioBuffer<float> speechAtRate (1, (int) (spoken.audio.getNumSamples() / ratio));

    juce::LagrangeInterpolator converter;
    converter.process (ratio, spoken.audio.getReadPointer (0), speechAtRate.getWritePointer (0),
                       speechAtRate.getNumSamples(), spoken.audio.getNumSamples(), 0);

    // The peak is set to -3 dBFS, a gain of about 0.708 on the loudest sample.
    speechAtRate.applyGain (juce::Decibels::decibelsToGain (-3.0f) / speechAtRate.getMagnitude (0, speechAtRate.getNumSamples()));
    return speechAtRate;
}

namespace
{
// Energy of a signal over the frames `selected` picks.
double energy (const float* samples, const std::vector<bool>& selected, int frameLength)
{
    double sum = 0.0;
    // Frame k covers samples k * frameLength up to (k + 1) * frameLength - 1.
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

DenoisingMeasurement measureDenoising (const float* speech, const float* noisy, const float* cleaned, int length, double sampleRate)
{
    // 480-sample frames at 48 kHz; any trailing partial frame is ignored.
    const auto frameLength = (int) (sampleRate / 100.0);
    const auto numFrames = length / frameLength;

    // Speech frames: within 25 dB of the loudest. Pauses: no speech at all within 100 ms either side.
    std::vector<float> speechLevel ((size_t) numFrames);
    for (int frame = 0; frame < numFrames; ++frame)
    {
        double sum = 0.0;
        for (int i = 0; i < frameLength; ++i)
            sum += (double) speech[frame * frameLength + i] * speech[frame * frameLength + i];
        speechLevel[(size_t) frame] = (float) std::sqrt (sum / frameLength);
    }

    const auto loudest = *std::max_element (speechLevel.begin(), speechLevel.end());
    std::vector<bool> speaking ((size_t) numFrames), pausing ((size_t) numFrames);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        // -25 dB is a gain of about 0.056 on the loudest frame's RMS.
        speaking[(size_t) frame] = speechLevel[(size_t) frame] >= loudest * juce::Decibels::decibelsToGain (-25.0f);

        bool quietAround = true;
        // A pause needs this frame and the 10 frames on either side (100 ms) below an RMS of 1e-4
        // in the clean speech.
        for (int near = juce::jmax (0, frame - 10); near <= juce::jmin (numFrames - 1, frame + 10); ++near)
            quietAround = quietAround && speechLevel[(size_t) near] < 1.0e-4f;
        pausing[(size_t) frame] = quietAround;
    }

    DenoisingMeasurement measurement;
    measurement.pauseFrames = (int) std::count (pausing.begin(), pausing.end(), true);
    // The 1e-30 floor keeps a silent output finite. For example, a noisy energy of 1 against a
    // cleaned energy of 0.01 gives 20 dB.
    measurement.noiseReductionInPausesDb = decibels (energy (noisy, pausing, frameLength)
                                                     / juce::jmax (1.0e-30, energy (cleaned, pausing, frameLength)));
    // 0 dB means the cleaned speech frames carry the same energy as the clean speech.
    measurement.speechLevelChangeDb = decibels (energy (cleaned, speaking, frameLength) / energy (speech, speaking, frameLength));
    return measurement;
}

// Returns the lag with the largest dot product; the strict comparison keeps the first lag on ties.
// `output` must be readable from start + firstLag through end - 1 + lastLag.
int bestLag (const float* reference, const float* output, int start, int end, int firstLag, int lastLag)
{
    auto best = -std::numeric_limits<double>::infinity();
    int lagOfBest = firstLag;

    for (int lag = firstLag; lag <= lastLag; ++lag)
    {
        double correlation = 0.0;
        for (int i = start; i < end; ++i)
            correlation += (double) reference[i] * output[i + lag];

        if (correlation > best)
        {
            best = correlation;
            lagOfBest = lag;
        }
    }

    return lagOfBest;
}
