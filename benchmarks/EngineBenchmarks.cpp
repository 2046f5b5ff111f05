// What the denoiser costs: RNNoise per frame and channel, the engine per stereo block, and making states and engines.
// realtime_factor is seconds of audio processed per second of CPU time.
#include "RnNoiseCommonPlugin.h"
#include "TestSignals.h"
#include "denoise_state.h"
#include "linear_layer.h"
#include "rnnoise.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double engineSampleRate = 48000.0;
constexpr std::size_t signalLength = 48000 * 10;

std::vector<float> speechInNoise (std::uint32_t seed)
{
    return TestSignals::mix (TestSignals::voicedSpeech (signalLength, 0.5f), TestSignals::rumble (signalLength, 0.02f, seed));
}

double minorPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_minflt;
}

benchmark::Counter realTimeFactor (double audioSecondsPerIteration)
{
    return benchmark::Counter (audioSecondsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

// Per copy of the module: the guarded one states run where they can reserve its 8 GiB of address space, the checked
// one they run where they cannot.
void rnnoiseFramePerChannel (benchmark::State& state, const CompiledModule* code)
{
    const auto input = speechInNoise (1);
    const std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)> denoiser (rnnoise_create_with (code), rnnoise_destroy);
    std::vector<float> frame (RNNOISE_FRAME_SIZE);
    std::size_t start = 0;

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            frame[i] = input[start + i] * RnNoiseCommonPlugin::sampleScale;

        benchmark::DoNotOptimize (rnnoise_process_frame (denoiser.get(), frame.data(), frame.data()));
        start = (start + RNNOISE_FRAME_SIZE) % (input.size() - RNNOISE_FRAME_SIZE);
    }

    state.counters["realtime_factor"] = realTimeFactor (RNNOISE_FRAME_SIZE / engineSampleRate);
}
BENCHMARK_CAPTURE (rnnoiseFramePerChannel, guarded, &guardedModule);
BENCHMARK_CAPTURE (rnnoiseFramePerChannel, checked, &checkedModule);

// CPU time of the calling thread, so that time other processes take from a busy machine is not counted.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// RNNoise frames per CPU second with its linear layer in the module's own function (wasm) and in each set of
// kernels this CPU runs, frame by frame in turn, so that a busy machine slows all of them alike; x_<kernels> is the
// speed-up over the module's function.
void rnnoiseFrameByLinearLayer (benchmark::State& state)
{
    struct Variant
    {
        std::string name;
        std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)> denoiser;
        double seconds = 0.0;
    };

    std::vector<Variant> variants;
    variants.push_back ({ "wasm", { rnnoise_create(), rnnoise_destroy } });
    variants.back().denoiser->environment.kernels = nullptr;

    for (int i = 0; linear_layer_all_kernels[i] != nullptr; ++i)
    {
        if (! linear_layer_all_kernels[i]->isSupported())
            continue;

        variants.push_back ({ linear_layer_all_kernels[i]->name, { rnnoise_create(), rnnoise_destroy } });
        variants.back().denoiser->environment.kernels = linear_layer_all_kernels[i];
    }

    const auto input = speechInNoise (1);
    std::vector<float> frame (RNNOISE_FRAME_SIZE);
    std::size_t start = 0;

    for (auto _ : state)
    {
        for (auto& variant : variants)
        {
            for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
                frame[i] = input[start + i] * RnNoiseCommonPlugin::sampleScale;

            const auto frameStart = threadSeconds();
            benchmark::DoNotOptimize (rnnoise_process_frame (variant.denoiser.get(), frame.data(), frame.data()));
            variant.seconds += threadSeconds() - frameStart;
        }

        start = (start + RNNOISE_FRAME_SIZE) % (input.size() - RNNOISE_FRAME_SIZE);
    }

    const auto frames = (double) state.iterations();
    for (const auto& variant : variants)
    {
        state.counters[variant.name + "_frames_per_s"] = frames / variant.seconds;
        if (variant.name != "wasm")
            state.counters["x_" + variant.name] = variants.front().seconds / variant.seconds;
    }
}
BENCHMARK (rnnoiseFrameByLinearLayer)->MinTime (3.0);

void engineStereoBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<std::size_t> (state.range (0));
    const std::vector<float> left = speechInNoise (2), right = speechInNoise (3);
    std::vector<float> leftOut (blockSize), rightOut (blockSize);
    float* out[] = { leftOut.data(), rightOut.data() };

    auto engine = std::make_shared<RnNoiseCommonPlugin> (2);
    engine->initialize();
    std::size_t start = 0;

    for (auto _ : state)
    {
        const float* in[] = { left.data() + start, right.data() + start };
        engine->process (in, out, blockSize, 0.5f, 20);
        benchmark::ClobberMemory();
        start = (start + blockSize) % (signalLength - blockSize);
    }

    state.counters["realtime_factor"] = realTimeFactor (static_cast<double> (blockSize) / engineSampleRate);
}
BENCHMARK (engineStereoBlock)->Arg (64)->Arg (480)->Arg (512)->Arg (4096);

// Making a state: one RNNoise instance with the built-in model, ready for its first frame. Destroying it is timed
// apart, since the engine a host replaces is destroyed too.
void rnnoiseCreate (benchmark::State& state)
{
    for (auto _ : state)
    {
        DenoiseState* const denoiser = rnnoise_create();
        benchmark::DoNotOptimize (denoiser);
        state.PauseTiming();
        rnnoise_destroy (denoiser);
        state.ResumeTiming();
    }
}
BENCHMARK (rnnoiseCreate)->Unit (benchmark::kMicrosecond);

void rnnoiseDestroy (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        DenoiseState* const denoiser = rnnoise_create();
        state.ResumeTiming();
        rnnoise_destroy (denoiser);
    }
}
BENCHMARK (rnnoiseDestroy)->Unit (benchmark::kMicrosecond);

// The first frame of a new state, on the audio thread: the pages its memory maps in or copies on first touch cost
// page faults here that later frames do not take.
void rnnoiseFirstFrame (benchmark::State& state)
{
    const auto input = speechInNoise (5);
    std::vector<float> frame (RNNOISE_FRAME_SIZE);
    double faults = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        DenoiseState* const denoiser = rnnoise_create();
        for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
            frame[i] = input[i] * RnNoiseCommonPlugin::sampleScale;
        const auto faultsBefore = minorPageFaults();
        state.ResumeTiming();

        benchmark::DoNotOptimize (rnnoise_process_frame (denoiser, frame.data(), frame.data()));

        state.PauseTiming();
        faults += minorPageFaults() - faultsBefore;
        rnnoise_destroy (denoiser);
        state.ResumeTiming();
    }

    state.counters["page_faults"] = benchmark::Counter (faults, benchmark::Counter::kAvgIterations);
}
BENCHMARK (rnnoiseFirstFrame)->Unit (benchmark::kMicrosecond);

// A stereo engine made, initialised and sized for 512-sample blocks at 44.1 kHz, as prepareToPlay makes it, then
// dropped.
void engineStereoLifetime (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto engine = std::make_shared<RnNoiseCommonPlugin> (2);
        engine->initialize();
        engine->reserve (558);
        benchmark::DoNotOptimize (engine.get());
    }
}
BENCHMARK (engineStereoLifetime)->Unit (benchmark::kMicrosecond);
} // namespace
