// The chain's output must not change by a single bit when its per-block work is made cheaper: fingerprints of the
// output at three host rates and three block sizes, taken from the build before such changes. The low-cut's
// coefficients come from the C library's tangent, so these fingerprints belong to x86-64 Linux builds.
#include "ProcessingChain.h"
#include "ReferenceRecording.h"

#include <gtest/gtest.h>

#include <cinttypes>

namespace
{
struct ReferenceCase
{
    double sampleRate;
    int blockSize;
    const char* fingerprint;
};

void PrintTo (const ReferenceCase& referenceCase, std::ostream* stream)
{
    *stream << referenceCase.sampleRate << " Hz, blocks of " << referenceCase.blockSize;
}

class ChainReference : public testing::TestWithParam<ReferenceCase>
{
};
} // namespace

TEST_P (ChainReference, OutputMatchesItsFingerprint)
{
    const auto [sampleRate, blockSize, expected] = GetParam();
    auto recording = ReferenceRecording::make();

    // The recording is read at the host's rate as it stands; what matters is that the same samples go in. Its first
    // half, speech over hiss, is enough: the gate's own fingerprint is the engine's.
    constexpr std::size_t length = ReferenceRecording::length / 2;
    ProcessingChain chain;
    chain.setParameters (50.0f, 50.0f, 120.0f, false);
    chain.prepare (sampleRate, 2, blockSize);

    for (std::size_t start = 0; start + (std::size_t) blockSize <= length; start += (std::size_t) blockSize)
    {
        float* channels[] { recording[0].data() + start, recording[1].data() + start };
        chain.process (channels, 2, blockSize);
    }

    recording[0].resize (length);
    recording[1].resize (length);
    char actual[32];
    std::snprintf (actual, sizeof actual, "0x%016" PRIx64,
                   ReferenceRecording::fingerprint (recording[1], ReferenceRecording::fingerprint (recording[0])));
    EXPECT_STREQ (actual, expected);
}

INSTANTIATE_TEST_SUITE_P (Chain, ChainReference, testing::Values (
    ReferenceCase { 44100.0, 64, "0x7223a3d9b0411dc4" },
    ReferenceCase { 44100.0, 512, "0xd509f33741b0ea33" },
    ReferenceCase { 44100.0, 4096, "0x7592ca2fe331db7b" },
    ReferenceCase { 48000.0, 64, "0x000d94e3c87c6134" },
    ReferenceCase { 48000.0, 512, "0x0b751ba1c2462190" },
    ReferenceCase { 48000.0, 4096, "0x603be75627c33b34" },
    ReferenceCase { 96000.0, 64, "0x612bf1a030608b86" },
    ReferenceCase { 96000.0, 512, "0xda9e3fd72ea99bee" },
    ReferenceCase { 96000.0, 4096, "0xde4a5d39b844a072" }));
