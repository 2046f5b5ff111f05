// Making, re-initialising and feeding the engine: results must not depend on buffers or history.
#include "AddressSpace.h"
#include "EngineRunner.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr float threshold = 0.5f;
constexpr std::uint32_t gracePeriod = 20;
constexpr std::size_t length = 512 * 60;

EngineRunner::Channels stereoInput (std::uint32_t seed)
{
    return { TestSignals::mix (TestSignals::voicedSpeech (length, 0.5f), TestSignals::rumble (length, 0.02f, seed)),
             TestSignals::rumble (length, 0.05f, seed + 1) };
}
} // namespace

TEST (EngineLifecycle, ProcessingInPlaceEqualsSeparateBuffers)
{
    const auto input = stereoInput (1);
    auto separate = EngineRunner::makeEngine (2);
    const auto expected = EngineRunner::runFixedBlocks (*separate, input, 512, threshold, gracePeriod);

    auto inPlace = EngineRunner::makeEngine (2);
    auto buffers = input;
    for (std::size_t start = 0; start < length; start += 512)
    {
        float* channels[] = { buffers[0].data() + start, buffers[1].data() + start };
        inPlace->process (channels, channels, 512, threshold, gracePeriod);
    }

    EXPECT_EQ (buffers, expected);
}

TEST (EngineLifecycle, InitialisingAgainBehavesLikeAFreshEngine)
{
    const auto input = stereoInput (2);
    auto fresh = EngineRunner::makeEngine (2);
    const auto expected = EngineRunner::runFixedBlocks (*fresh, input, 512, threshold, gracePeriod);

    // History that leaves queued frames, part of a frame, a closed gate and RNNoise state behind.
    auto reused = EngineRunner::makeEngine (2);
    EngineRunner::runFixedBlocks (*reused, stereoInput (3), 256, 1.5f, 0);
    reused->initialize();

    EXPECT_EQ (EngineRunner::runFixedBlocks (*reused, input, 512, threshold, gracePeriod), expected);
}

TEST (EngineLifecycle, ZeroChannelsProcessNothing)
{
    RnNoiseCommonPlugin engine (0);
    engine.initialize();
    EXPECT_TRUE (engine.getChannels().empty());

    engine.process (nullptr, nullptr, 512, threshold, gracePeriod);
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(_WIN32)
// A state reserves 8 GiB of address space and 64 KiB more, or some 20 MiB where that cannot be had: 8 MiB beyond
// 8 GiB lets the first channel's state be made and not the second's.
TEST (EngineLifecycle, StatesThatCannotBeCreatedLeaveASilentEngineWithoutChannels)
{
    RnNoiseCommonPlugin engine (2);
    {
        const AddressSpace::ScopedLimit limit (8 * AddressSpace::gibibyte + 8 * AddressSpace::mebibyte);
        engine.initialize();
    }
    EXPECT_TRUE (engine.getChannels().empty());
    EXPECT_TRUE (engine.couldNotMakeStates());

    const auto input = stereoInput (4);
    std::vector<float> left (512, 7.0f), right (512, 7.0f);
    const float* in[] = { input[0].data(), input[1].data() };
    float* out[] = { left.data(), right.data() };
    engine.process (in, out, 512, threshold, gracePeriod);

    EXPECT_EQ (left, std::vector<float> (512, 0.0f));
    EXPECT_EQ (right, std::vector<float> (512, 0.0f));

    engine.initialize();
    EXPECT_EQ (engine.getChannels().size(), 2u);
    EXPECT_FALSE (engine.couldNotMakeStates());
}
#endif
