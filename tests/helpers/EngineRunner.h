/*
 * Runs the engine over whole signals and computes the output it must match. denoiseDirectly feeds
 * a fresh RNNoise state frame by frame, multiplying by the engine's sampleScale before and
 * dividing after, and keeps each frame's voice probability. run cuts the input into consecutive
 * blocks of the given sizes and hands process pointers into input and output at the same offset.
 * runFixedBlocks and makeEngine cover the common set-ups.
 */
#pragma once

#include "RnNoiseCommonPlugin.h"
#include "rnnoise.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Drives the engine over whole signals, and RNNoise directly for the output the engine must reproduce.
namespace EngineRunner
{
using Channels = std::vector<std::vector<float>>;

struct Reference
{
    std::vector<float> samples;
    std::vector<float> voiceProbabilities;
};

// RNNoise's own output for the input's whole frames, with the engine's 32767 scaling in and out.
inline Reference denoiseDirectly (const std::vector<float>& input)
{
    constexpr auto frameSize = RnNoiseCommonPlugin::frameSize;
    constexpr auto scale = RnNoiseCommonPlugin::sampleScale;
    const std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)> state (rnnoise_create(), rnnoise_destroy);

    Reference reference;
    // A trailing partial frame is dropped: 1000 input samples with 480-sample frames give 960
    // output samples.
    reference.samples.resize (input.size() / frameSize * frameSize);
    float frame[frameSize];

    for (std::size_t start = 0; start < reference.samples.size(); start += frameSize)
    {
        for (std::size_t i = 0; i < frameSize; ++i)
            frame[i] = input[start + i] * scale;

        // Processes in place, one probability per frame, so frame n's probability sits at index
        // start / frameSize.
        reference.voiceProbabilities.push_back (rnnoise_process_frame (state.get(), frame, frame));

        for (std::size_t i = 0; i < frameSize; ++i)
            reference.samples[start + i] = frame[i] / scale;
    }

    return reference;
}

// Feeds the blocks in turn and returns each channel's output, concatenated.
inline Channels run (RnNoiseCommonPlugin& engine,
                     const Channels& input,
                     const std::vector<std::size_t>& blockSizes,
                     float vadThreshold,
                     std::uint32_t vadGracePeriod)
{
    std::size_t total = 0;
    for (auto size : blockSizes)
        total += size;

    // Output is sized to the sum of the block sizes, so each input channel must hold at least that
    // many samples.
    Channels output (input.size(), std::vector<float> (total));
    std::vector<const float*> in (input.size());
    std::vector<float*> out (input.size());
    std::size_t position = 0;

    for (auto size : blockSizes)
    {
        for (std::size_t c = 0; c < input.size(); ++c)
        {
            in[c] = input[c].data() + position;
            out[c] = output[c].data() + position;
        }

        engine.process (in.data(), out.data(), size, vadThreshold, vadGracePeriod);
        position += size;
    }

    return output;
}

inline Channels runFixedBlocks (RnNoiseCommonPlugin& engine,
                                const Channels& input,
                                std::size_t blockSize,
                                float vadThreshold,
                                std::uint32_t vadGracePeriod)
{
    // Block count comes from the first channel's length, and any remainder is never fed: 1000
    // samples in blocks of 480 run 2 blocks and return 960 samples.
    return run (engine, input, std::vector<std::size_t> (input.front().size() / blockSize, blockSize),
                vadThreshold, vadGracePeriod);
}

inline std::shared_ptr<RnNoiseCommonPlugin> makeEngine (std::uint32_t channelCount)
{
    auto engine = std::make_shared<RnNoiseCommonPlugin> (channelCount);
    // Initialised before it is returned, so tests can call process at once.
    engine->initialize();
    return engine;
}
} // namespace EngineRunner
