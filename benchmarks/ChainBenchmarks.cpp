// What the whole audio chain costs per host block, against the RNNoise frames inside it.
// realtime_factor is seconds of audio processed per second of CPU time.
#include "PluginProcessor.h"
#include "TestSignals.h"
#include "rnnoise.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<float> speechInNoise()
{
    return TestSignals::mix (TestSignals::voicedSpeech (480000, 0.5f), TestSignals::rumble (480000, 0.02f, 3));
}

// processBlock on stereo blocks at a host rate and block size, as a host calls it.
void processBlockStereo (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto signal = speechInNoise();

    HushlingAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::size_t position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < blockSize; ++i, ++position)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, signal[(position + 1000 * (size_t) channel) % signal.size()]);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (processBlockStereo)
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512, 4096 } })
    ->ArgNames ({ "rate", "block" })
    ->Unit (benchmark::kMicrosecond);

// The RNNoise frames alone for the same stereo audio: the floor under the chain's cost.
void rnnoiseFramesStereo (benchmark::State& state)
{
    const auto signal = speechInNoise();
    std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)> left (rnnoise_create(), rnnoise_destroy);
    std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)> right (rnnoise_create(), rnnoise_destroy);
    std::vector<float> frame (RNNOISE_FRAME_SIZE);
    std::size_t position = 0;

    for (auto _ : state)
    {
        for (auto* denoiser : { left.get(), right.get() })
        {
            for (size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
                frame[i] = signal[(position + i) % signal.size()] * 32767.0f;

            benchmark::DoNotOptimize (rnnoise_process_frame (denoiser, frame.data(), frame.data()));
        }

        position += RNNOISE_FRAME_SIZE;
    }

    state.counters["realtime_factor"] = benchmark::Counter (RNNOISE_FRAME_SIZE / 48000.0,
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (rnnoiseFramesStereo)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
