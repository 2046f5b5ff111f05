// What the denoiser costs: RNNoise per frame and channel, the engine per stereo block, and memory per engine.
// realtime_factor is seconds of audio processed per second of CPU time.
#include "RnNoiseCommonPlugin.h"
#include "TestSignals.h"
#include "rnnoise.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr double engineSampleRate = 48000.0;
constexpr std::size_t signalLength = 48000 * 10;

std::vector<float> speechInNoise (std::uint32_t seed)
{
    return TestSignals::mix (TestSignals::voicedSpeech (signalLength, 0.5f), TestSignals::rumble (signalLength, 0.02f, seed));
}

benchmark::Counter realTimeFactor (double audioSecondsPerIteration)
{
    return benchmark::Counter (audioSecondsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    double totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<double> (sysconf (_SC_PAGESIZE));
}

void rnnoiseFramePerChannel (benchmark::State& state)
{
    const auto input = speechInNoise (1);
    const std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)> denoiser (rnnoise_create(), rnnoise_destroy);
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
BENCHMARK (rnnoiseFramePerChannel);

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

// Resident memory each stereo engine adds once it has run for a second, and the address space it reserves.
void memoryPerStereoEngine (benchmark::State& state)
{
    constexpr int engineCount = 8;
    constexpr std::size_t blockSize = 512;
    const std::vector<float> input = speechInNoise (4);
    std::vector<float> leftOut (blockSize), rightOut (blockSize);
    float* out[] = { leftOut.data(), rightOut.data() };
    double residentGrowth = 0;

    for (auto _ : state)
    {
        const double before = residentBytes();
        std::vector<std::shared_ptr<RnNoiseCommonPlugin>> engines;

        for (int e = 0; e < engineCount; ++e)
        {
            engines.push_back (std::make_shared<RnNoiseCommonPlugin> (2));
            engines.back()->initialize();

            for (std::size_t start = 0; start + blockSize <= 48000; start += blockSize)
            {
                const float* in[] = { input.data() + start, input.data() + start };
                engines.back()->process (in, out, blockSize, 0.5f, 20);
            }
        }

        residentGrowth = (residentBytes() - before) / engineCount;
    }

    state.counters["resident_MiB_per_engine"] = residentGrowth / (1024.0 * 1024.0);
}
BENCHMARK (memoryPerStereoEngine)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
