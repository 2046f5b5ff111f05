// The product's main job end to end: a noisy speech recording through the renderer and the built bundle comes out
// with the noise in the pauses far down and the speech at its level.

#include "DenoisingMeasure.h"
#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
class RenderDenoising : public RenderTest<double>
{
};

TEST_P (RenderDenoising, PausesLoseTheirNoiseAndSpeechKeepsItsLevel)
{
    const auto sampleRate = GetParam();
    const auto recording = makeNoisySpeech (sampleRate);
    const auto length = recording.noisy.getNumSamples();
    ASSERT_GT (length, 0);

    const auto inputFile = folder.getChildFile ("noisy.wav");
    const auto outputFile = folder.getChildFile ("cleaned.wav");
    writeRecording (inputFile, recording.noisy, sampleRate, 24);

    const auto run = runRenderer ({ inputFile.getFullPathName(), outputFile.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto cleaned = readRecording (outputFile);
    ASSERT_EQ (cleaned.audio.getNumSamples(), length);

    const auto result = measureDenoising (recording, cleaned.audio.getReadPointer (0), 0, sampleRate);
    ASSERT_GT (result.pauseFrames, 100) << "the recording needs pauses of a second";

    RecordProperty ("noiseReductionInPausesDb", juce::String (result.noiseReductionDb, 1).toStdString());
    RecordProperty ("speechLevelChangeDb", juce::String (result.speechChangeDb, 2).toStdString());
    EXPECT_GE (result.noiseReductionDb, 20.0) << "noise in the pauses is down by only " << result.noiseReductionDb << " dB";
    EXPECT_NEAR (result.speechChangeDb, 0.0, 3.0) << "speech level changed by " << result.speechChangeDb << " dB";
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          RenderDenoising,
                          testing::Values (44100.0, 48000.0),
                          [] (const testing::TestParamInfo<double>& info)
                          { return "At" + std::to_string ((int) info.param) + "Hz"; });
} // namespace
