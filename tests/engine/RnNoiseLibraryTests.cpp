// RNNoise as the engine meets it: built from the npm package's WebAssembly, run through our runtime.
#include "AddressSpace.h"
#include "EngineRunner.h"
#include "TestSignals.h"
#include "denoise_state.h"
#include "rnnoise.h"

#if ! defined(_WIN32)
 #include "ResidentMemory.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
using StatePointer = std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)>;

StatePointer createState()
{
    return StatePointer (rnnoise_create(), rnnoise_destroy);
}

constexpr std::size_t framesPerSecond = 100;
constexpr std::size_t settlingFrames = 100;

struct Measurement
{
    double levelChangeDecibels;
    double meanVoiceProbability;
};

// Level change and mean voice probability once RNNoise has settled.
Measurement measure (const std::vector<float>& input)
{
    const auto reference = EngineRunner::denoiseDirectly (input);
    const std::size_t start = settlingFrames * RNNOISE_FRAME_SIZE;
    const std::size_t length = reference.samples.size() - start;

    const double inputLevel = TestSignals::rms (input.data() + start, length);
    const double outputLevel = TestSignals::rms (reference.samples.data() + start, length);
    const auto& probabilities = reference.voiceProbabilities;
    const double probabilitySum = std::accumulate (probabilities.begin() + settlingFrames, probabilities.end(), 0.0);

    return { 20.0 * std::log10 (outputLevel / inputLevel),
             probabilitySum / static_cast<double> (probabilities.size() - settlingFrames) };
}
} // namespace

TEST (RnNoiseLibrary, FramesAre480Samples)
{
    EXPECT_EQ (rnnoise_get_frame_size(), 480);
}

TEST (RnNoiseLibrary, SteadyNoiseComesOutManyDecibelsQuieterAndIsNotVoice)
{
    const auto noise = TestSignals::rumble (5 * framesPerSecond * RNNOISE_FRAME_SIZE, 0.02f, 1);
    const auto result = measure (noise);

    EXPECT_LT (result.levelChangeDecibels, -20.0);
    EXPECT_LT (result.meanVoiceProbability, 0.3);
}

TEST (RnNoiseLibrary, VoicedSpeechInNoiseKeepsMostOfItsLevelAndIsVoice)
{
    const std::size_t length = 5 * framesPerSecond * RNNOISE_FRAME_SIZE;
    const auto speech = TestSignals::mix (TestSignals::voicedSpeech (length, 0.5f), TestSignals::rumble (length, 0.02f, 1));
    const auto result = measure (speech);

    EXPECT_GT (result.levelChangeDecibels, -3.0);
    EXPECT_GT (result.meanVoiceProbability, 0.6);
}

TEST (RnNoiseLibrary, StatesShareNothing)
{
    const auto input = TestSignals::voicedSpeech (50 * RNNOISE_FRAME_SIZE, 0.5f);
    const auto alone = EngineRunner::denoiseDirectly (input);

    // A second state working in between must not change the first one's output.
    auto first = createState();
    auto second = createState();
    std::vector<float> frame (RNNOISE_FRAME_SIZE), other (RNNOISE_FRAME_SIZE, 1000.0f);

    for (std::size_t start = 0; start < input.size(); start += RNNOISE_FRAME_SIZE)
    {
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            frame[i] = input[start + i] * RnNoiseCommonPlugin::sampleScale;

        rnnoise_process_frame (first.get(), frame.data(), frame.data());
        rnnoise_process_frame (second.get(), other.data(), other.data());

        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            ASSERT_EQ (frame[i] / RnNoiseCommonPlugin::sampleScale, alone.samples[start + i]) << "sample " << start + i;
    }
}

TEST (RnNoiseLibrary, TheEngineMeetsItOnTheScaleOf32767BothWays)
{
    // RNNoise works on a 16-bit scale on which full scale is 32767, not 32768; written out here rather than taken
    // from the engine, so that a change of the engine's constant shows.
    constexpr float fullScale = 32767.0f;

    // Samples short of a frame wait in the engine's input, already scaled.
    auto engine = EngineRunner::makeEngine (1);
    const float partial[] { 1.0f, -1.0f, 0.5f, 0.25f, -0.125f };
    float ignored[5];
    const float* in[] { partial };
    float* out[] { ignored };
    engine->process (in, out, 5, 0.0f, 0);
    EXPECT_EQ (engine->getChannels()[0].inputBuffer,
               (std::vector<float> { 32767.0f, -32767.0f, 16383.5f, 8191.75f, -4095.875f }));

    // Whole frames come back divided by the same scale: RNNoise's own output for the input at that scale.
    const auto input = TestSignals::mix (TestSignals::voicedSpeech (20 * RNNOISE_FRAME_SIZE, 0.5f),
                                         TestSignals::rumble (20 * RNNOISE_FRAME_SIZE, 0.02f, 5));
    const auto output = EngineRunner::runFixedBlocks (*EngineRunner::makeEngine (1), { input }, RNNOISE_FRAME_SIZE, 0.0f, 0)[0];

    auto state = createState();
    std::vector<float> frame (RNNOISE_FRAME_SIZE);

    for (std::size_t start = 0; start < input.size(); start += RNNOISE_FRAME_SIZE)
    {
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            frame[i] = input[start + i] * fullScale;

        rnnoise_process_frame (state.get(), frame.data(), frame.data());

        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            ASSERT_EQ (output[start + i], frame[i] / fullScale) << "sample " << start + i;
    }
}

TEST (RnNoiseLibrary, AStateMadeWhileOthersRunStartsAsTheFirstDid)
{
    const auto input = TestSignals::voicedSpeech (20 * RNNOISE_FRAME_SIZE, 0.5f);
    const auto alone = EngineRunner::denoiseDirectly (input);

    // States start from a copy of the library's first state: what a running state writes must not reach it.
    auto busy = createState();
    std::vector<float> loud (RNNOISE_FRAME_SIZE, 20000.0f);
    for (int frame = 0; frame < 20; ++frame)
        rnnoise_process_frame (busy.get(), loud.data(), loud.data());

    const auto later = EngineRunner::denoiseDirectly (input);
    EXPECT_EQ (later.samples, alone.samples);
    EXPECT_EQ (later.voiceProbabilities, alone.voiceProbabilities);
}

// Windows gives every state a copy of the model instead.
#if ! defined(_WIN32)
TEST (RnNoiseLibrary, StatesHoldTheModelOnceAndOnlyWhatTheyWriteEach)
{
    constexpr int stateCount = 8;
    const auto input = TestSignals::voicedSpeech (10 * RNNOISE_FRAME_SIZE, 0.5f);
    std::vector<float> frame (RNNOISE_FRAME_SIZE);

    // The library keeps the model once for all states, from the first state made in the process on.
    createState();
    const auto before = ResidentMemory::current();
    std::vector<StatePointer> states;

    for (int s = 0; s < stateCount; ++s)
    {
        states.push_back (createState());

        for (std::size_t start = 0; start < input.size(); start += RNNOISE_FRAME_SIZE)
        {
            std::copy_n (input.begin() + static_cast<std::ptrdiff_t> (start), RNNOISE_FRAME_SIZE, frame.begin());
            rnnoise_process_frame (states.back().get(), frame.data(), frame.data());
        }
    }

    // A copy of the model's weights alone would be 3.4 MiB per state.
    const double perState = (ResidentMemory::current().pss - before.pss) / stateCount;
    EXPECT_LT (perState, ResidentMemory::mebibyte);
}
#endif

TEST (RnNoiseLibrary, DestroyedStatesReturnTheirAddressSpaceAndFiles)
{
    createState();
    const std::size_t before = AddressSpace::currentBytes();
    // Open files on Linux, where the model's image is a memory file; kernel handles of any kind on Windows.
    const auto openFiles = [] {
       #if defined(_WIN32)
        DWORD handles = 0;
        GetProcessHandleCount (GetCurrentProcess(), &handles);
        return (std::ptrdiff_t) handles;
       #else
        const std::filesystem::directory_iterator files ("/proc/self/fd");
        return std::distance (begin (files), end (files));
       #endif
    };
    const auto filesBefore = openFiles();

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto state = createState();
        ASSERT_NE (state, nullptr);

        // The guard reservation is over 8 GiB; seeing it here shows the measurement can see a leak.
        if (cycle == 0)
            EXPECT_GT (AddressSpace::currentBytes(), before + 8 * AddressSpace::gibibyte);
    }

    EXPECT_LT (AddressSpace::currentBytes(), before + AddressSpace::gibibyte);
    EXPECT_EQ (openFiles(), filesBefore);
}

// The copy of the module that checks its own memory accesses gives the very same output as the one that leaves that
// to the guard region.
TEST (RnNoiseLibrary, TheCheckedCopyDenoisesToTheSameBits)
{
    const auto input = TestSignals::mix (TestSignals::voicedSpeech (200 * RNNOISE_FRAME_SIZE, 0.5f),
                                         TestSignals::rumble (200 * RNNOISE_FRAME_SIZE, 0.02f, 6));
    const auto guarded = EngineRunner::denoiseDirectly (input);

    const StatePointer checked (rnnoise_create_with (&checkedModule), rnnoise_destroy);
    ASSERT_NE (checked, nullptr);
    std::vector<float> frame (RNNOISE_FRAME_SIZE);

    for (std::size_t start = 0; start < input.size(); start += RNNOISE_FRAME_SIZE)
    {
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            frame[i] = input[start + i] * RnNoiseCommonPlugin::sampleScale;

        ASSERT_EQ (rnnoise_process_frame (checked.get(), frame.data(), frame.data()),
                   guarded.voiceProbabilities[start / RNNOISE_FRAME_SIZE]);

        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            ASSERT_EQ (frame[i] / RnNoiseCommonPlugin::sampleScale, guarded.samples[start + i]) << "sample " << start + i;
    }
}

// Its memory is reserved at its own size, with nothing behind it to catch a stray access: the access traps instead.
TEST (RnNoiseLibrary, TheCheckedCopyTrapsOnAnAccessOutsideItsMemory)
{
    const StatePointer checked (rnnoise_create_with (&checkedModule), rnnoise_destroy);
    ASSERT_NE (checked, nullptr);

    const auto writeBeyondTheEnd = [] (DenoiseState* state, void*) {
        state->code->processFrame (&state->module, state->denoiser, state->module.w2c_memory.size - 4, state->input);
    };
    EXPECT_EQ (rnnoise_run_guarded (checked.get(), writeBeyondTheEnd, nullptr), WASM_RT_TRAP_OOB);
    EXPECT_TRUE (rnnoise_has_failed (checked.get()));
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(_WIN32)
// Where the guard region's 8 GiB cannot be reserved (a shell limit, a container), states run the checked copy: the
// same output, at the cost of some 20 MiB of address space each.
TEST (RnNoiseLibrary, WithoutRoomForTheGuardRegionStatesRunTheCheckedCopy)
{
    const auto input = TestSignals::voicedSpeech (50 * RNNOISE_FRAME_SIZE, 0.5f);
    const auto unlimited = EngineRunner::denoiseDirectly (input);
    const std::size_t before = AddressSpace::currentBytes();
    {
        const AddressSpace::ScopedLimit limit (AddressSpace::gibibyte);
        std::vector<StatePointer> states;

        for (int s = 0; s < 8; ++s)
        {
            states.push_back (createState());
            ASSERT_NE (states.back(), nullptr);
            EXPECT_EQ (states.back()->code, &checkedModule);
        }

        EXPECT_LT (AddressSpace::currentBytes(), before + 8 * 32 * AddressSpace::mebibyte);
        EXPECT_EQ (EngineRunner::denoiseDirectly (input).samples, unlimited.samples);
    }
    EXPECT_LT (AddressSpace::currentBytes(), before + 32 * AddressSpace::mebibyte);
}

// Not even room for the checked copy's memory.
TEST (RnNoiseLibrary, CreationFailsCleanlyWithoutAddressSpace)
{
    const std::size_t before = AddressSpace::currentBytes();
    {
        const AddressSpace::ScopedLimit limit (8 * AddressSpace::mebibyte);
        EXPECT_EQ (rnnoise_create(), nullptr);
    }
    EXPECT_LT (AddressSpace::currentBytes(), before + AddressSpace::gibibyte);
}
#endif

namespace
{
struct TrapCase
{
    const char* name;
    void (*provoke) (DenoiseState*, void*);
};

void PrintTo (const TrapCase& trapCase, std::ostream* stream)
{
    *stream << trapCase.name;
}

const TrapCase trapCases[] = {
    { "failed assertion", [] (DenoiseState* state, void*) {
         Z_envZ___assert_fail (&state->environment, 0, 0, 0, 0);
     } },
    // The module's allocator aborts on a pointer it never handed out; in WebAssembly abort is a trap.
    { "module abort", [] (DenoiseState* state, void*) { Z_rnnoiseZ_free (&state->module, 3); } },
};

class RnNoiseTrap : public testing::TestWithParam<TrapCase>
{
};
} // namespace

TEST_P (RnNoiseTrap, LeavesTheStateFailedAndSilentWhileOthersGoOn)
{
    const auto input = TestSignals::voicedSpeech (10 * RNNOISE_FRAME_SIZE, 0.5f);
    const auto expected = EngineRunner::denoiseDirectly (input);

    auto trapped = createState();
    auto bystander = createState();

    EXPECT_NE (rnnoise_run_guarded (trapped.get(), GetParam().provoke, nullptr), 0);
    EXPECT_TRUE (rnnoise_has_failed (trapped.get()));
    EXPECT_FALSE (rnnoise_has_failed (bystander.get()));

    std::vector<float> frame (RNNOISE_FRAME_SIZE);
    for (std::size_t start = 0; start < input.size(); start += RNNOISE_FRAME_SIZE)
    {
        std::vector<float> scaled (input.begin() + static_cast<std::ptrdiff_t> (start),
                                   input.begin() + static_cast<std::ptrdiff_t> (start + RNNOISE_FRAME_SIZE));
        for (auto& sample : scaled)
            sample *= RnNoiseCommonPlugin::sampleScale;

        std::fill (frame.begin(), frame.end(), 1.0f);
        EXPECT_EQ (rnnoise_process_frame (trapped.get(), frame.data(), scaled.data()), 0.0f);
        EXPECT_TRUE (std::all_of (frame.begin(), frame.end(), [] (float sample) { return sample == 0.0f; }));

        rnnoise_process_frame (bystander.get(), frame.data(), scaled.data());
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            ASSERT_EQ (frame[i] / RnNoiseCommonPlugin::sampleScale, expected.samples[start + i]);
    }
}

INSTANTIATE_TEST_SUITE_P (RnNoiseLibrary, RnNoiseTrap, testing::ValuesIn (trapCases), [] (const auto& info) {
    std::string name = info.param.name;
    std::replace (name.begin(), name.end(), ' ', '_');
    return name;
});

// A trap lands on the thread whose call it ends: states trapping on one thread leave another thread's frames alone.
TEST (RnNoiseLibrary, TrapsLandOnTheThreadThatTrapped)
{
    const auto input = TestSignals::voicedSpeech (100 * RNNOISE_FRAME_SIZE, 0.5f);
    const auto expected = EngineRunner::denoiseDirectly (input);
    std::atomic<bool> finished { false };
    std::atomic<int> traps { 0 };

    // One state trapping again and again: each call sets its thread's landing and jumps to it.
    std::thread trapping ([&] {
        auto state = createState();
        while (! finished)
            if (rnnoise_run_guarded (state.get(), trapCases[1].provoke, nullptr) != 0)
                ++traps;
    });

    while (traps == 0)
        std::this_thread::yield();

    const auto alongside = EngineRunner::denoiseDirectly (input);
    finished = true;
    trapping.join();

    EXPECT_GT (traps.load(), 1);
    EXPECT_EQ (alongside.samples, expected.samples);
    EXPECT_EQ (alongside.voiceProbabilities, expected.voiceProbabilities);
}

namespace
{
struct PoisonCase
{
    const char* name;
    float value;
};

void PrintTo (const PoisonCase& poisonCase, std::ostream* stream)
{
    *stream << poisonCase.name;
}

class RnNoisePoison : public testing::TestWithParam<PoisonCase>
{
};
} // namespace

// Samples far beyond the 16-bit scale, straight into RNNoise with nothing to bound them, overflow its arithmetic.
// The frames that come out not finite come out as zeros, and the state starts over: from the frame after the last
// such one, it runs exactly as a new state fed from there.
TEST_P (RnNoisePoison, FramesThatComeOutNotFiniteAreSilentAndTheStateStartsOver)
{
    constexpr std::size_t frames = 300, burstStart = 100, burstEnd = 110;
    const auto input = TestSignals::mix (TestSignals::voicedSpeech (frames * RNNOISE_FRAME_SIZE, 0.5f),
                                         TestSignals::rumble (frames * RNNOISE_FRAME_SIZE, 0.02f, 3));
    const auto scaledFrame = [&] (std::size_t frame) {
        std::vector<float> samples (RNNOISE_FRAME_SIZE);
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            samples[i] = frame >= burstStart && frame < burstEnd
                             ? GetParam().value
                             : input[frame * RNNOISE_FRAME_SIZE + i] * RnNoiseCommonPlugin::sampleScale;
        return samples;
    };

    auto poisoned = createState();
    std::vector<std::vector<float>> output;
    std::size_t restart = 0;

    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        auto samples = scaledFrame (frame);
        const float probability = rnnoise_process_frame (poisoned.get(), samples.data(), samples.data());
        ASSERT_TRUE (std::isfinite (probability)) << "frame " << frame;
        ASSERT_TRUE (std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); })) << "frame " << frame;

        if (frame >= burstStart && probability == 0.0f
            && std::all_of (samples.begin(), samples.end(), [] (float s) { return s == 0.0f; }))
            restart = frame + 1;

        output.push_back (std::move (samples));
    }

    // The state started over during the burst or on the first frame after it.
    EXPECT_GT (restart, burstStart);
    ASSERT_LE (restart, burstEnd + 1);
    EXPECT_FALSE (rnnoise_has_failed (poisoned.get()));

    auto fresh = createState();
    for (std::size_t frame = restart; frame < frames; ++frame)
    {
        auto samples = scaledFrame (frame);
        rnnoise_process_frame (fresh.get(), samples.data(), samples.data());
        ASSERT_EQ (samples, output[frame]) << "frame " << frame;
    }
}

const PoisonCase poisonCases[] { { "1e22", 1e22f },
                                 { "1e30", 1e30f },
                                 { "largest", std::numeric_limits<float>::max() },
                                 { "lowest", std::numeric_limits<float>::lowest() },
                                 { "infinity", std::numeric_limits<float>::infinity() },
                                 { "not_a_number", std::numeric_limits<float>::quiet_NaN() } };

INSTANTIATE_TEST_SUITE_P (RnNoiseLibrary, RnNoisePoison, testing::ValuesIn (poisonCases), [] (const auto& info) {
    return std::string (info.param.name);
});
