// The product's main job end to end: a noisy speech recording through the renderer and the built bundle comes out
// with the noise in the pauses far down and the speech at its level.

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

    const auto measured = measureDenoising (speech.getReadPointer (0), noisy.getReadPointer (0),
                                            cleaned.audio.getReadPointer (0), length, sampleRate);
    ASSERT_GT (measured.pauseFrames, 100) << "the recording needs pauses of a second";

    const auto noiseReduction = measured.noiseReductionInPausesDb;
    const auto speechChange = measured.speechLevelChangeDb;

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
