// The denoised output must not change by a single bit when RNNoise's runtime or the engine's bookkeeping change:
// fingerprints of the output, taken from the build before such changes, for a recording made without any maths
// library.
#include "EngineRunner.h"
#include "ReferenceRecording.h"

#include <gtest/gtest.h>

#if ! defined(_WIN32)
 #include <sys/resource.h>
#endif

#include <cinttypes>

namespace
{
std::string hex (std::uint64_t value)
{
    char text[32];
    std::snprintf (text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

std::string rnnoiseFingerprint()
{
    const auto recording = ReferenceRecording::make();
    std::uint64_t hash = 14695981039346656037ull;

    for (const auto& channel : recording)
    {
        const auto reference = EngineRunner::denoiseDirectly (channel);
        hash = ReferenceRecording::fingerprint (reference.samples, hash);
        hash = ReferenceRecording::fingerprint (reference.voiceProbabilities, hash);
    }

    return hex (hash);
}
} // namespace

TEST (ReferenceOutput, RnNoiseFramesAndVoiceProbabilities)
{
    EXPECT_EQ (rnnoiseFingerprint(), "0x6850bdaa464f7e3d");
}

// Windows has no limit on open files to provoke this with, and gives every state a copy of the model anyway.
#if ! defined(_WIN32)
// Some sandboxed hosts deny memory files, which the library shares RNNoise's memory through. Run first in its
// process, as CTest runs it, every state then initialises itself with a copy of its own, and sounds the same.
TEST (ReferenceOutput, RnNoiseFramesWhereNoFileCanBeOpened)
{
    rlimit previous {};
    getrlimit (RLIMIT_NOFILE, &previous);
    rlimit none = previous;
    none.rlim_cur = 0;
    setrlimit (RLIMIT_NOFILE, &none);

    const auto fingerprint = rnnoiseFingerprint();
    setrlimit (RLIMIT_NOFILE, &previous);

    EXPECT_EQ (fingerprint, "0x6850bdaa464f7e3d");
}
#endif

TEST (ReferenceOutput, EngineOverBlocksOfChangingSize)
{
    const auto recording = ReferenceRecording::make();
    const std::size_t sizes[] { 64, 100, 480, 512, 1031, 4096 };
    std::vector<std::size_t> blocks;

    for (std::size_t total = 0, i = 0; total + sizes[i % 6] <= ReferenceRecording::length; total += sizes[i++ % 6])
        blocks.push_back (sizes[i % 6]);

    auto engine = EngineRunner::makeEngine (2);
    const auto output = EngineRunner::run (*engine, recording, blocks, 0.5f, 20);

    // The gate must both pass voice and mute the hiss-only second, or the fingerprint would not cover it.
    const auto isZero = [] (float sample) { return sample == 0.0f; };
    EXPECT_TRUE (std::all_of (output[0].begin() + 90000, output[0].begin() + 100000, isZero));
    EXPECT_FALSE (std::all_of (output[0].begin() + 20000, output[0].begin() + 50000, isZero));

    EXPECT_EQ (hex (ReferenceRecording::fingerprint (output[1], ReferenceRecording::fingerprint (output[0]))),
               "0x3f2be32f78f9f7e1");
}
