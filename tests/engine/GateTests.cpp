// The voice gate: which frames pass as RNNoise made them and which come out as exact zeros.
#include "EngineRunner.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr std::size_t frameSize = RnNoiseCommonPlugin::frameSize;
constexpr std::size_t frameCount = 160;

// Blocks of one frame have no queueing delay, so output frame k is frame k.
class VoiceGate : public testing::Test
{
protected:
    // Channel 0 carries only rumble; channel 1 also carries a stretch of speech in the middle.
    VoiceGate()
    {
        const std::size_t length = frameCount * frameSize;
        auto speech = TestSignals::voicedSpeech (length, 0.5f);
        std::fill (speech.begin(), speech.begin() + 40 * frameSize, 0.0f);
        std::fill (speech.begin() + 70 * frameSize, speech.end(), 0.0f);

        input = { TestSignals::rumble (length, 0.02f, 11),
                  TestSignals::mix (TestSignals::rumble (length, 0.02f, 12), speech) };

        for (const auto& channel : input)
            references.push_back (EngineRunner::denoiseDirectly (channel));
    }

    EngineRunner::Channels run (float vadThreshold, std::uint32_t vadGracePeriod) const
    {
        auto engine = EngineRunner::makeEngine (static_cast<std::uint32_t> (input.size()));
        return EngineRunner::runFixedBlocks (*engine, input, frameSize, vadThreshold, vadGracePeriod);
    }

    // The largest voice probability over the channels: the threshold at which exactly the frames reaching it are
    // voice. Returns the last such frame.
    std::size_t lastFrameReaching (float probability) const
    {
        std::size_t last = 0;
        for (std::size_t frame = 0; frame < frameCount; ++frame)
            for (const auto& reference : references)
                if (reference.voiceProbabilities[frame] >= probability)
                    last = frame;
        return last;
    }

    float largestProbability (std::size_t channel) const
    {
        const auto& probabilities = references[channel].voiceProbabilities;
        return *std::max_element (probabilities.begin(), probabilities.end());
    }

    // Every channel's frame either equals RNNoise's own output or, when muted, is exact zeros.
    void expectFrames (const EngineRunner::Channels& output, std::size_t first, std::size_t last, bool passes) const
    {
        for (std::size_t c = 0; c < output.size(); ++c)
            for (std::size_t frame = first; frame <= last && frame < frameCount; ++frame)
                for (std::size_t i = frame * frameSize; i < (frame + 1) * frameSize; ++i)
                    ASSERT_EQ (output[c][i], passes ? references[c].samples[i] : 0.0f)
                        << "channel " << c << ", frame " << frame << (passes ? " should pass" : " should be muted");
    }

    EngineRunner::Channels input;
    std::vector<EngineRunner::Reference> references;
};
} // namespace

TEST_F (VoiceGate, ThresholdZeroNeverMutes)
{
    expectFrames (run (0.0f, 20), 0, frameCount - 1, true);
}

TEST_F (VoiceGate, ThresholdAboveOneMutesEverythingAfterTheGracePeriod)
{
    struct Case
    {
        std::uint32_t gracePeriod, lastPassingFrame;
    };

    for (const auto [gracePeriod, lastPassingFrame] : { Case { 0, 20 }, Case { 20, 20 }, Case { 50, 50 } })
    {
        SCOPED_TRACE (testing::Message() << "grace period " << gracePeriod);
        const auto output = run (1.5f, gracePeriod);
        expectFrames (output, 0, lastPassingFrame, true);
        expectFrames (output, lastPassingFrame + 1, frameCount - 1, false);
    }
}

TEST_F (VoiceGate, GracePeriodRunsOnAfterTheLastVoiceFrameWithAtLeast20Frames)
{
    const float threshold = std::max (largestProbability (0), largestProbability (1));
    const std::size_t voice = lastFrameReaching (threshold);
    ASSERT_GT (voice, 21u);
    ASSERT_LT (voice + 60, frameCount);

    struct Case
    {
        std::uint32_t gracePeriod, framesOfGrace;
    };

    for (const auto [gracePeriod, framesOfGrace] :
         { Case { 0, 20 }, Case { 1, 20 }, Case { 19, 20 }, Case { 20, 20 }, Case { 21, 21 }, Case { 40, 40 } })
    {
        SCOPED_TRACE (testing::Message() << "grace period " << gracePeriod);
        const auto output = run (threshold, gracePeriod);
        expectFrames (output, voice, voice + framesOfGrace, true);
        expectFrames (output, voice + framesOfGrace + 1, frameCount - 1, false);
    }
}

TEST_F (VoiceGate, VoiceOnOneChannelOpensEveryChannel)
{
    const float threshold = largestProbability (1);
    ASSERT_LT (largestProbability (0), threshold) << "the rumble-only channel must never reach the threshold";
    const std::size_t voice = lastFrameReaching (threshold);
    ASSERT_GT (voice, 21u);

    expectFrames (run (threshold, 20), voice, voice + 20, true);

    // Alone, the rumble-only channel stays muted over the same frames.
    auto alone = EngineRunner::makeEngine (1);
    const auto output = EngineRunner::runFixedBlocks (*alone, { input[0] }, frameSize, threshold, 20);
    for (std::size_t i = voice * frameSize; i < (voice + 21) * frameSize; ++i)
        ASSERT_EQ (output[0][i], 0.0f);
}
