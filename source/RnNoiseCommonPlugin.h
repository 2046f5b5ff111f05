#pragma once

#include "rnnoise.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Denoises blocks of multi-channel 48 kHz audio with one RNNoise state per channel, gates whole frames by the
// largest voice probability over the channels, and queues processed frames until a whole block can be written.
class RnNoiseCommonPlugin
{
public:
    static constexpr std::size_t frameSize = RNNOISE_FRAME_SIZE;
    // RNNoise works on a 16-bit scale; 32767, not 32768, maps full scale in both directions.
    static constexpr float sampleScale = 32767.0f;
    static constexpr std::uint32_t minimumGracePeriod = 20;
    // Blocks this long are written at once, padded with silence if too little is queued.
    static constexpr std::size_t longBlockSize = 24000;

    enum class GateState : std::uint32_t
    {
        Muted = 0,
        Voice = 1,
        Grace = 2
    };

    struct OutputChunk
    {
        std::uint64_t frameIndex = 0;
        float vadProbability = 0.0f;
        GateState gate = GateState::Voice;
        std::array<float, frameSize> samples {};
        std::uint64_t consumed = 0;
    };

    struct ChannelData
    {
        std::uint32_t channelIndex = 0;
        std::shared_ptr<DenoiseState> denoiseState;
        std::vector<float> inputBuffer;
        std::vector<std::unique_ptr<OutputChunk>> outputQueue;
        std::vector<std::unique_ptr<OutputChunk>> chunkPool;
    };

    explicit RnNoiseCommonPlugin (std::uint32_t channelCount);

    // Drops every channel with its state, input and chunks, then creates fresh ones. If a state cannot be
    // created, the engine is left without channels and writes silence.
    void initialize();

    // True after an initialize that could not create a state for every channel.
    bool couldNotMakeStates() const noexcept { return statesMissing; }

    // Sizes every channel's buffers, queue and chunk pool for blocks of up to maximumBlockFrames samples, so
    // that processing such blocks never allocates, not even while the queue first grows.
    void reserve (std::size_t maximumBlockFrames);

    void process (const float* const* in,
                  float* const* out,
                  std::size_t sampleFrames,
                  float vadThreshold,
                  std::uint32_t vadGracePeriod);

    // Read-only view of the channel records, for inspection.
    const std::vector<ChannelData>& getChannels() const noexcept { return channels; }

private:
    void createDenoiseState();
    void appendInput (const float* const* in, std::size_t sampleFrames);
    std::size_t denoiseCompleteFrames();
    void gateNewFrames (std::size_t newFrames, float vadThreshold, std::uint64_t gracePeriod);
    void rescaleNewFrames (std::size_t newFrames);
    void writeOutput (float* const* out, std::size_t sampleFrames);
    void writeChannelOutput (ChannelData& channel, float* out, std::size_t sampleFrames);
    void recycleSpentChunks();
    void writeSilence (float* const* out, std::size_t sampleFrames) const;

    std::uint32_t channelCount;
    std::uint64_t framesProduced = 0;
    std::uint64_t lastVoiceFrame = 0;
    std::uint64_t readFrame = 0;
    bool statesMissing = false;
    std::vector<ChannelData> channels;
};
