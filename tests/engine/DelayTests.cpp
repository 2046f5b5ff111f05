// The output queue: which blocks come out silent, and how far the output lags the input.
#include "EngineRunner.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

namespace
{
// A threshold of zero keeps the gate open, so the output depends only on the queue.
constexpr float neverMute = 0.0f;
constexpr std::uint32_t gracePeriod = 20;

// Builds `count` equal block sizes; for example, repeat (480, 20) covers 9600 samples.
std::vector<std::size_t> repeat (std::size_t blockSize, std::size_t count)
{
    return std::vector<std::size_t> (count, blockSize);
}

// `first` is taken by value so it can be extended and returned, leaving the caller's vector
// unchanged.
std::vector<std::size_t> concatenate (std::vector<std::size_t> first, const std::vector<std::size_t>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

// `silentBlocks` holds the indices of blocks expected to come out all zero, and `delay` is the
// total lag in samples after the last block.
struct DelayCase
{
    const char* name;
    std::vector<std::size_t> blockSizes;
    std::set<std::size_t> silentBlocks;
    std::size_t delay;
};

// GoogleTest calls this to print a failing case by its name instead of its bytes.
void PrintTo (const DelayCase& delayCase, std::ostream* stream)
{
    *stream << delayCase.name;
}

std::vector<DelayCase> delayCases()
{
    return {
        { "blocks_of_480", repeat (480, 20), {}, 0 },
        { "blocks_of_960", repeat (960, 10), {}, 0 },
        { "blocks_of_512", repeat (512, 20), { 0 }, 512 },
        { "blocks_of_256", repeat (256, 40), { 0, 2 }, 512 },
        // Block 9 leaves 420 samples unframed, more than the 400 of silence so far, so it is silent too; the
        // largest remainder, 460, is then covered.
        { "blocks_of_100", repeat (100, 100), { 0, 1, 2, 3, 8 }, 500 },
        { "480_then_512", concatenate (repeat (480, 6), repeat (512, 10)), { 6 }, 512 },
        { "512_and_1024_alternating",
          concatenate (repeat (512, 3), { 1024, 512, 1024, 1024, 512, 512, 1024, 512 }),
          { 0 },
          512 },
        { "blocks_of_30000", repeat (30000, 3), {}, 240 },
    };
}

class DelayRule : public testing::TestWithParam<DelayCase>
{
};

bool isSilent (const float* samples, std::size_t length)
{
    return std::all_of (samples, samples + length, [] (float sample) { return sample == 0.0f; });
}
} // namespace

// The engine never discards processed audio: apart from the listed silent blocks, the output is RNNoise's
// output of the input, late by the silence written so far, padded with zeros only where nothing is processed yet.
TEST_P (DelayRule, SilentBlocksAndDelayFollowTheBlockSizes)
{
    // `total` is the sum of all block sizes, so the signals cover exactly the samples the blocks
    // consume.
    const auto& blockSizes = GetParam().blockSizes;
    const std::size_t total = std::accumulate (blockSizes.begin(), blockSizes.end(), std::size_t { 0 });
    // The two channels carry different signals, so any mix-up between channels shows in the
    // comparison.
    const EngineRunner::Channels input { TestSignals::voicedSpeech (total, 0.5f),
                                         TestSignals::mix (TestSignals::voicedSpeech (total, 0.3f),
                                                           TestSignals::rumble (total, 0.01f, 7)) };

    auto engine = EngineRunner::makeEngine (2);
    const auto output = EngineRunner::run (*engine, input, blockSizes, neverMute, gracePeriod);

    for (std::size_t c = 0; c < input.size(); ++c)
    {
        // The reference is RNNoise run over the whole channel at once; its samples cover only the
        // input that whole frames reach.
        const auto reference = EngineRunner::denoiseDirectly (input[c]);
        // `start` is the index of the block's first sample, and `delay` is the number of zeros
        // output so far, which is the lag of every later processed sample.
        std::size_t start = 0, delay = 0;

        for (std::size_t block = 0; block < blockSizes.size(); ++block)
        {
            const std::size_t length = blockSizes[block];
            const bool silent = GetParam().silentBlocks.count (block) == 1;
            // The input that whole frames cover by the end of this block is rounded down to a
            // multiple of `frameSize`; a single 30000-sample block gives 29760, as the long-block
            // test asserts.
            const std::size_t processed = (start + length) / RnNoiseCommonPlugin::frameSize * RnNoiseCommonPlugin::frameSize;
            std::size_t padding = 0;

            for (std::size_t i = start; i < start + length; ++i)
            {
                // A sample of a non-silent block is queued when the input it lags behind already
                // lies inside a whole frame; every other sample of such a block is padding and
                // adds to the lag.
                const bool queued = ! silent && i - delay < processed;
                padding += ! silent && ! queued ? 1 : 0;
                ASSERT_EQ (output[c][i], queued ? reference.samples[i - delay] : 0.0f)
                    << "channel " << c << ", block " << block << ", sample " << i;
            }

            // A silent block adds its whole length to the lag, and any other block adds only its
            // padding; for blocks_of_30000 that padding is 240, which gives the expected delay of
            // 240.
            delay += silent ? length : padding;
            start += length;
        }

        // The lag accumulated over all blocks must match the one the case lists.
        EXPECT_EQ (delay, GetParam().delay);
    }
}

INSTANTIATE_TEST_SUITE_P (OutputQueue, DelayRule, testing::ValuesIn (delayCases()), [] (const auto& info) {
    return std::string (info.param.name);
});

// All 29760 processed samples come out in the first block unshifted, and only the last 240 samples
// are zeros.
TEST (OutputQueue, LongFirstBlockWritesItsWholeFramesThenPadsWithSilence)
{
    const EngineRunner::Channels input { TestSignals::voicedSpeech (30000, 0.5f), TestSignals::rumble (30000, 0.05f, 3) };
    auto engine = EngineRunner::makeEngine (2);
    const auto output = EngineRunner::run (*engine, input, { 30000 }, neverMute, gracePeriod);

    for (std::size_t c = 0; c < input.size(); ++c)
    {
        const auto reference = EngineRunner::denoiseDirectly (input[c]);
        ASSERT_EQ (reference.samples.size(), 29760u);
        EXPECT_TRUE (std::equal (reference.samples.begin(), reference.samples.end(), output[c].begin()));
        EXPECT_TRUE (isSilent (output[c].data() + 29760, 240));
    }
}

TEST (OutputQueue, EmptyBlocksLeaveOutputAndEngineUntouched)
{
    const EngineRunner::Channels input { TestSignals::voicedSpeech (512 * 8, 0.5f), TestSignals::rumble (512 * 8, 0.05f, 3) };
    auto withEmptyBlocks = EngineRunner::makeEngine (2);
    auto without = EngineRunner::makeEngine (2);

    std::vector<std::size_t> interleaved;
    // Each 512-sample block is surrounded by empty blocks, giving 24 calls over the same 4096
    // samples.
    for (int block = 0; block < 8; ++block)
        interleaved.insert (interleaved.end(), { 0, 512, 0 });

    const auto expected = EngineRunner::run (*without, input, repeat (512, 8), neverMute, gracePeriod);
    const auto output = EngineRunner::run (*withEmptyBlocks, input, interleaved, neverMute, gracePeriod);
    // Empty calls may not change the engine's state, so the output must equal that of the engine
    // fed only 512-sample blocks.
    EXPECT_EQ (output, expected);

    // These sentinel values show that a zero-length call writes nothing, even to the one sample
    // each buffer has.
    float untouched[] = { 7.0f, 7.0f };
    float* out[] = { untouched, untouched + 1 };
    const float* in[] = { input[0].data(), input[1].data() };
    withEmptyBlocks->process (in, out, 0, neverMute, gracePeriod);
    EXPECT_EQ (untouched[0], 7.0f);
    EXPECT_EQ (untouched[1], 7.0f);
}
