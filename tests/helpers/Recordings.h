#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Audio files for the renderer's tests, written and read with JUCE's own formats.
struct Recording
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
    int bitDepth = 16;
    juce::String formatName;
};

// Writes `audio` in the format the file's extension names (.wav, .aif, .flac, .ogg); fails the test if it cannot.
void writeRecording (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth);

// Reads a whole file; fails the test and returns an empty recording when it cannot.
Recording readRecording (const juce::File& file);

// Deterministic brown-ish rumble plus 50 Hz hum, the kind of noise a home recording carries, at `level` RMS.
juce::AudioBuffer<float> roomNoise (int numSamples, double sampleRate, float level, juce::int64 seed = 1);

// Sentences spoken by espeak-ng (when the tests were built) with pauses between them, at `sampleRate`, peaking at
// -3 dBFS; empty (and the test failed) when the recording cannot be read.
juce::AudioBuffer<float> spokenSentences (double sampleRate);

// How denoising changed a recording, over 10 ms frames: how far the noise in the speech pauses went down (frames
// with no speech within 100 ms either side) and how the speech's level changed (frames within 25 dB of its
// loudest). `speech` is the clean speech that `noisy` carries, `cleaned` the denoised `noisy`, aligned with it.
struct DenoisingMeasurement
{
    double noiseReductionInPausesDb = 0.0;
    double speechLevelChangeDb = 0.0;
    int pauseFrames = 0;
};

DenoisingMeasurement measureDenoising (const float* speech, const float* noisy, const float* cleaned, int length, double sampleRate);

// The lag, from firstLag to lastLag samples, at which `output` matches `reference` best, correlated over the
// reference's samples start to end - 1; positive when the output is late. Both stay inside their buffers when
// start + firstLag >= 0 and end + lastLag is at most their length.
int bestLag (const float* reference, const float* output, int start, int end, int firstLag, int lastLag);

// A renderer test over a table of cases, with a fresh folder for its files that is removed afterwards.
template <typename Case>
class RenderTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("hushling-render");
};
