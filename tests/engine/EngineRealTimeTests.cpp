// The audio thread's view: a steady-state call allocates nothing, and spent chunks come back from the pool.
#include "AllocationCounter.h"
#include "EngineRunner.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// The test's parameter is the block size in samples.
class SteadyState : public testing::TestWithParam<std::size_t>
{
};
} // namespace

TEST_P (SteadyState, ProcessAllocatesNothing)
{
    const std::size_t blockSize = GetParam();
    const std::size_t warmUpBlocks = 30;
    // At least 60 blocks are measured, and more for small blocks so that about 100000 samples
    // pass; 64-sample blocks give 1562.
    const std::size_t measuredBlocks = std::max<std::size_t> (60, 100000 / blockSize);
    const std::size_t length = (warmUpBlocks + measuredBlocks) * blockSize;
    const EngineRunner::Channels input { TestSignals::voicedSpeech (length, 0.5f), TestSignals::rumble (length, 0.05f, 5) };
    std::vector<float> left (blockSize), right (blockSize);
    float* out[] = { left.data(), right.data() };

    auto engine = EngineRunner::makeEngine (2);
    // Each call feeds the `block`-th slice of both channels and overwrites the same two output
    // buffers.
    auto processBlock = [&] (std::size_t block, float threshold) {
        const float* in[] = { input[0].data() + block * blockSize, input[1].data() + block * blockSize };
        engine->process (in, out, blockSize, threshold, 20);
    };

    // The warm-up blocks let the queues and the chunk pool reach their working size before
    // allocations are counted.
    for (std::size_t block = 0; block < warmUpBlocks; ++block)
        processBlock (block, 0.5f);

    const ScopedAllocationCount allocations;
    for (std::size_t block = warmUpBlocks; block < warmUpBlocks + measuredBlocks; ++block)
        processBlock (block, block % 20 < 10 ? 0.0f : 1.5f);

    EXPECT_EQ (allocations.allocations(), 0u);
}

INSTANTIATE_TEST_SUITE_P (RealTime, SteadyState, testing::Values (64, 100, 480, 512, 960, 4096));

TEST (RealTime, ChunkPoolReusesTheChunkRecycledLastFirst)
{
    constexpr std::size_t blockSize = 960;
    const EngineRunner::Channels input { TestSignals::voicedSpeech (blockSize * 10, 0.5f),
                                         TestSignals::rumble (blockSize * 10, 0.05f, 6) };
    auto engine = EngineRunner::makeEngine (2);
    EngineRunner::runFixedBlocks (*engine, input, blockSize, 0.5f, 20);

    // The test records, for each channel, the last two chunks in its pool and the frame index the
    // next frame will get.
    std::vector<const RnNoiseCommonPlugin::OutputChunk*> recycledLast, recycledBefore;
    std::vector<std::uint64_t> nextFrame;
    for (const auto& channel : engine->getChannels())
    {
        ASSERT_GE (channel.chunkPool.size(), 2u);
        recycledLast.push_back (channel.chunkPool.back().get());
        // `end()[-2]` is the pool's second-to-last chunk, the one recycled just before the last.
        recycledBefore.push_back (channel.chunkPool.end()[-2].get());
        // The next frame index follows that of the newest chunk in the output queue.
        nextFrame.push_back (channel.outputQueue.back()->frameIndex + 1);
    }

    std::vector<float> left (blockSize), right (blockSize);
    const float* in[] = { input[0].data(), input[1].data() };
    float* out[] = { left.data(), right.data() };
    // The first input block is fed again so that new frames are taken from the pool.
    engine->process (in, out, blockSize, 0.5f, 20);

    // The block makes two frames: the first goes into the chunk recycled last, the second into the one before.
    for (std::size_t c = 0; c < recycledLast.size(); ++c)
    {
        EXPECT_EQ (recycledLast[c]->frameIndex, nextFrame[c]);
        EXPECT_EQ (recycledBefore[c]->frameIndex, nextFrame[c] + 1);
    }
}
