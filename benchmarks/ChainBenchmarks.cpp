// What a plug-in instance costs: memory per instance, time to prepare, and processBlock per host block against
// the RNNoise frames inside it. realtime_factor is seconds of audio processed per second of CPU time.
#include "AddressSpace.h"
#include "PluginProcessor.h"
#include "ResidentMemory.h"
#include "TestSignals.h"
#include "rnnoise.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace
{
constexpr std::size_t signalLength = 480000;

std::vector<float> speechInNoise()
{
    return TestSignals::mix (TestSignals::voicedSpeech (signalLength, 0.5f), TestSignals::rumble (signalLength, 0.02f, 3));
}

// CPU time of the calling thread, so that time other processes take from a busy machine is not counted.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

std::unique_ptr<HushlingAudioProcessor> preparedProcessor (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<HushlingAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Resident memory that stereo instances add once all of them have processed a second of audio, block by block in
// turn as a host runs its tracks: per instance, and per instance after the first, which alone brings what every
// instance shares. Registered first, so that no earlier benchmark has left freed memory behind for them to reuse.
void memoryPerStereoInstance (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto instanceCount = (std::size_t) state.range (0);
    const auto signal = speechInNoise();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    ResidentMemory::Usage before, afterFirst, after;
    std::size_t addressSpaceBefore = 0, addressSpaceAfter = 0;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<HushlingAudioProcessor>> instances;

        const auto run = [&] {
            for (std::size_t start = 0; start + blockSize <= (std::size_t) sampleRate; start += blockSize)
            {
                for (auto& instance : instances)
                {
                    buffer.copyFrom (0, 0, signal.data() + start, blockSize);
                    buffer.copyFrom (1, 0, signal.data() + start + 1000, blockSize);
                    instance->processBlock (buffer, midi);
                }
            }
        };

        before = ResidentMemory::current();
        addressSpaceBefore = AddressSpace::currentBytes();
        instances.push_back (preparedProcessor (sampleRate, blockSize));
        run();
        afterFirst = ResidentMemory::current();

        while (instances.size() < instanceCount)
            instances.push_back (preparedProcessor (sampleRate, blockSize));

        run();
        after = ResidentMemory::current();
        addressSpaceAfter = AddressSpace::currentBytes();
    }

    const auto perInstance = [] (double bytes, std::size_t count) {
        return count == 0 ? 0.0 : bytes / (double) count / ResidentMemory::mebibyte;
    };
    state.counters["pss_MiB"] = perInstance (after.pss - before.pss, instanceCount);
    state.counters["added_pss_MiB"] = perInstance (after.pss - afterFirst.pss, instanceCount - 1);
    state.counters["private_MiB"] = perInstance (after.privateBytes - before.privateBytes, instanceCount);
    state.counters["shared_MiB"] = perInstance (after.sharedBytes - before.sharedBytes, instanceCount);
    state.counters["rss_MiB"] = perInstance (after.rss - before.rss, instanceCount);
    state.counters["reserved_GiB"] = perInstance ((double) (addressSpaceAfter - addressSpaceBefore), instanceCount) / 1024.0;
}
BENCHMARK (memoryPerStereoInstance)->Arg (1)->Arg (8)->Arg (32)->ArgName ("instances")->Iterations (1)->Unit (benchmark::kMillisecond);

// A host re-preparing a stereo instance, as it does on every change of rate or block size: the old engine goes and
// a new one is made, on the host's message thread.
void prepareToPlayStereo (benchmark::State& state)
{
    HushlingAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    const double rates[] { 44100.0, 48000.0 };
    std::size_t count = 0;

    for (auto _ : state)
        processor.prepareToPlay (rates[count++ % 2], 512);
}
BENCHMARK (prepareToPlayStereo)->Unit (benchmark::kMillisecond);

// processBlock on stereo blocks at a host rate and block size, as a host calls it. Every time the chain has taken
// in another 10 ms at 48 kHz, the same two RNNoise frames are run on their own and timed apart: rnnoise_ratio is
// the chain's time over theirs. Interleaving the two keeps a busy machine's noise out of the ratio.
void processBlockStereo (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto signal = speechInNoise();
    const auto processor = preparedProcessor (sampleRate, blockSize);
    const auto engineFramesPerBlock = (std::size_t) processor->engineFramesFor (blockSize);

    using StatePointer = std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)>;
    const StatePointer reference[] { { rnnoise_create(), rnnoise_destroy }, { rnnoise_create(), rnnoise_destroy } };
    std::vector<float> frame (RNNOISE_FRAME_SIZE);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::size_t position = 0, engineSamples = 0, referenceFrames = 0;
    double chainSeconds = 0.0, rnnoiseSeconds = 0.0;

    for (auto _ : state)
    {
        if (position + (std::size_t) blockSize + 1000 > signal.size())
            position = 0;

        buffer.copyFrom (0, 0, signal.data() + position, blockSize);
        buffer.copyFrom (1, 0, signal.data() + position + 1000, blockSize);
        position += (std::size_t) blockSize;

        const auto chainStart = threadSeconds();
        processor->processBlock (buffer, midi);
        const auto chainTime = threadSeconds() - chainStart;
        state.SetIterationTime (chainTime);
        chainSeconds += chainTime;

        engineSamples += engineFramesPerBlock;

        for (; referenceFrames < engineSamples / RNNOISE_FRAME_SIZE; ++referenceFrames)
        {
            const auto start = (referenceFrames * RNNOISE_FRAME_SIZE) % (signal.size() - RNNOISE_FRAME_SIZE);

            for (const auto& denoiser : reference)
            {
                for (std::size_t i = 0; i < RNNOISE_FRAME_SIZE; ++i)
                    frame[i] = signal[start + i] * RnNoiseCommonPlugin::sampleScale;

                const auto frameStart = threadSeconds();
                benchmark::DoNotOptimize (rnnoise_process_frame (denoiser.get(), frame.data(), frame.data()));
                rnnoiseSeconds += threadSeconds() - frameStart;
            }
        }
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["realtime_factor"] = audioSeconds / chainSeconds;
    state.counters["rnnoise_ratio"] = rnnoiseSeconds > 0.0 ? chainSeconds / rnnoiseSeconds : 0.0;
}
BENCHMARK (processBlockStereo)
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512, 4096 } })
    ->ArgNames ({ "rate", "block" })
    ->UseManualTime()
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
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
