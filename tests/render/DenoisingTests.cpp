// The product's main job end to end: a noisy speech recording through the renderer and the built bundle comes out
// with the noise in the pauses far down and the speech at its level.

#include "NoisySpeech.h"
#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
// Parameterised by sample rate alone; RenderTest supplies the temporary folder.
class RenderDenoising : public RenderTest<double>
{
};

TEST_P (RenderDenoising, PausesLoseTheirNoiseAndSpeechKeepsItsLevel)
{
    const auto sampleRate = GetParam();
    // The clean speech goes to measureDenoising alongside the noisy input and the rendered output.
    const auto recording = makeNoisySpeech (sampleRate);
    ASSERT_GT (recording.noisy.getNumSamples(), 0);
    const auto& speech = recording.speech;
    const auto& noisy = recording.noisy;
    const auto length = noisy.getNumSamples();

    const auto inputFile = folder.getChildFile ("noisy.wav");
    const auto outputFile = folder.getChildFile ("cleaned.wav");
    writeRecording (inputFile, noisy, sampleRate, 24);

    // No options, so the renderer's defaults alone must reach the figures below.
    const auto run = runRenderer ({ inputFile.getFullPathName(), outputFile.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto cleaned = readRecording (outputFile);
    // The length must match to the sample, or the frame-by-frame comparison in measureDenoising
    // would pair the wrong samples.
    ASSERT_EQ (cleaned.audio.getNumSamples(), length);

    const auto measured = measureDenoising (speech.getReadPointer (0), noisy.getReadPointer (0),
                                            cleaned.audio.getReadPointer (0), length, sampleRate);
    // More than 100 pause frames are needed so that the reduction figure rests on enough silence.
    ASSERT_GT (measured.pauseFrames, 100) << "the recording needs pauses of a second";

    const auto noiseReduction = measured.noiseReductionInPausesDb;
    const auto speechChange = measured.speechLevelChangeDb;

    // Both figures go into the test report, to one and two decimals.
    RecordProperty ("noiseReductionInPausesDb", juce::String (noiseReduction, 1).toStdString());
    RecordProperty ("speechLevelChangeDb", juce::String (speechChange, 2).toStdString());
    // At least 20 dB less noise in the pauses, and speech within 3 dB of its level either way.
    EXPECT_GE (noiseReduction, 20.0) << "noise in the pauses is down by only " << noiseReduction << " dB";
    EXPECT_NEAR (speechChange, 0.0, 3.0) << "speech level changed by " << speechChange << " dB";
}

// Test names such as "At44100Hz" come from the rate cast to an int.
INSTANTIATE_TEST_SUITE_P (Rates,
                          RenderDenoising,
                          testing::Values (44100.0, 48000.0),
                          [] (const testing::TestParamInfo<double>& info)
                          { return "At" + std::to_string ((int) info.param) + "Hz"; });
} // namespace
