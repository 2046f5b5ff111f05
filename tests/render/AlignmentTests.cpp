// The renderer removes the plug-in's delay: speech comes out where it went in, whatever the block size and rate.

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
struct AlignmentCase
{
    const char* name;
    double sampleRate;
    int blockSize;
};

class RenderAlignment : public RenderTest<AlignmentCase>
{
};

TEST_P (RenderAlignment, SpeechComesOutWhereItWentIn)
{
    const auto& alignment = GetParam();
    const auto speech = spokenSentences (alignment.sampleRate);
    ASSERT_GT (speech.getNumSamples(), 0);

    const auto length = juce::jmin (speech.getNumSamples(), (int) (2.0 * alignment.sampleRate));
    juce::AudioBuffer<float> input (1, length);
    input.copyFrom (0, 0, speech, 0, 0, length);

    const auto inputFile = folder.getChildFile ("speech.wav");
    const auto outputFile = folder.getChildFile ("cleaned.wav");
    writeRecording (inputFile, input, alignment.sampleRate, 24);

    // Clean 0 keeps the gate open throughout, so everything that comes out is RNNoise's speech.
    const auto run = runRenderer ({ inputFile.getFullPathName(), outputFile.getFullPathName(),
                                    "--clean", "0", "--block", juce::String (alignment.blockSize) });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto output = readRecording (outputFile);
    ASSERT_EQ (output.audio.getNumSamples(), length);

    // Measured: 1 sample early at 48 kHz, 1 to 2 at 44.1 kHz, from the sub-sample phases of the two conversions and
    // RNNoise's filtering. A wrong block, frame or converter count would be off by 4 samples or far more.
    constexpr int maxLag = 1024;
    const auto lag = bestLag (input.getReadPointer (0), output.audio.getReadPointer (0), maxLag, length - maxLag,
                              -maxLag, maxLag);
    EXPECT_LE (std::abs (lag), 3) << "output lags the input by " << lag
                                                                      << " samples";
}

INSTANTIATE_TEST_SUITE_P (
    RatesAndBlocks,
    RenderAlignment,
    testing::Values (AlignmentCase { "Frame480At48k", 48000.0, 480 },
                     AlignmentCase { "Block512At48k", 48000.0, 512 },
                     AlignmentCase { "Block100At48k", 48000.0, 100 },
                     AlignmentCase { "Block512At44k", 44100.0, 512 },
                     AlignmentCase { "Block441At44k", 44100.0, 441 },
                     AlignmentCase { "Block333At44k", 44100.0, 333 }),
    [] (const testing::TestParamInfo<AlignmentCase>& info) { return info.param.name; });
} // namespace
