// The output is the input's kind of file: same length to the sample, sample rate, channel count and bit depth,
// in the format the output's name asks for.

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
struct FileCase
{
    const char* name;
    const char* inputName;
    const char* outputName;
    double sampleRate;
    int numChannels;
    int inputBitDepth;
    int outputBitDepth;
    const char* outputFormat;
};

class RenderFileFormats : public RenderTest<FileCase>
{
};

TEST_P (RenderFileFormats, OutputKeepsLengthRateChannelsAndBitDepth)
{
    const auto& file = GetParam();
    const auto input = folder.getChildFile (file.inputName);
    const auto output = folder.getChildFile (file.outputName);

    // An odd length that fills no whole block, so both the leading delay and the flushed tail matter.
    constexpr int length = 20011;
    juce::AudioBuffer<float> audio (file.numChannels, length);
    for (int channel = 0; channel < file.numChannels; ++channel)
        audio.copyFrom (channel, 0, roomNoise (length, file.sampleRate, 0.05f, channel + 1), 0, 0, length);
    writeRecording (input, audio, file.sampleRate, file.inputBitDepth);

    const auto run = runRenderer ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto written = readRecording (output);
    const auto read = readRecording (input);
    EXPECT_EQ (written.audio.getNumSamples(), read.audio.getNumSamples());
    EXPECT_EQ (written.audio.getNumChannels(), file.numChannels);
    EXPECT_EQ (written.sampleRate, file.sampleRate);
    EXPECT_EQ (written.bitDepth, file.outputBitDepth);
    EXPECT_EQ (written.formatName, file.outputFormat);
}

INSTANTIATE_TEST_SUITE_P (
    Files,
    RenderFileFormats,
    testing::Values (
        FileCase { "WavMono16At48k", "in.wav", "out.wav", 48000.0, 1, 16, 16, "WAV file" },
        FileCase { "WavStereo24At44k", "in.wav", "out.wav", 44100.0, 2, 24, 24, "WAV file" },
        FileCase { "WavMonoFloatAt22k", "in.wav", "out.wav", 22050.0, 1, 32, 32, "WAV file" },
        FileCase { "FlacStereo16At48k", "in.flac", "out.flac", 48000.0, 2, 16, 16, "FLAC file" },
        FileCase { "FlacMono24At44k", "in.flac", "out.flac", 44100.0, 1, 24, 24, "FLAC file" },
        FileCase { "AiffMono16At96k", "in.aiff", "out.aiff", 96000.0, 1, 16, 16, "AIFF file" },
        FileCase { "AifStereo24At32k", "in.aif", "out.aif", 32000.0, 2, 24, 24, "AIFF file" },
        // FLAC holds at most 24 bits, and a decoded Ogg Vorbis file has no bit depth of its own.
        FileCase { "FloatWavToFlac", "in.wav", "out.flac", 48000.0, 1, 32, 24, "FLAC file" },
        FileCase { "OggStereoToWav", "in.ogg", "out.wav", 44100.0, 2, 16, 24, "WAV file" }),
    [] (const testing::TestParamInfo<FileCase>& info) { return info.param.name; });
} // namespace
