#pragma once

#include "ProcessingChain.h"

#include <array>
#include <cstdint>
#include <vector>

// One instance of the LV2 plug-in: the processing chain behind plain ports, so that hosts which set controls by
// value (PipeWire's filter-chain, lv2apply) can steer it. The control and latency ports come first, at the same
// indices in the mono and the stereo plug-in, then the audio inputs, then the audio outputs.
class Lv2Plugin
{
public:
    enum Port : std::uint32_t
    {
        cleanPort,
        speedPort,
        filterPort,
        monoPort,
        latencyPort,
        firstAudioPort
    };

    static constexpr int numControls = 4;
    static constexpr int maxChannels = 2;

    // Hosts that announce no maximum block length still get blocks of any length; longer ones run in pieces.
    static constexpr int defaultMaximumBlockSize = 8192;

    // `nominalBlockSize` (0 when the host gives none) lets the latency be known before the first block.
    Lv2Plugin (int numChannels, double sampleRate, int maximumBlockSize, int nominalBlockSize);

    void connectPort (std::uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();

    // Real-time: allocates nothing, takes no lock. Any port may be unconnected: an unconnected control keeps its
    // last value (its default at first), an unconnected input takes the other input's signal (silence if none is
    // connected), an unconnected output is not written.
    void run (std::uint32_t numSamples) noexcept;

private:
    void readControls() noexcept;
    void processPiece (int start, int numSamples) noexcept;
    const float* inputFor (int channel) const noexcept;

    const int numChannels;
    const double sampleRate;
    // Pieces as long as the chain's own sections leave its sectioning as it would be for the whole block.
    const int pieceSize;
    const int nominalBlockSize;

    ProcessingChain chain;

    std::array<const float*, numControls> controls {};
    float* latency = nullptr;
    std::array<const float*, maxChannels> inputs {};
    std::array<float*, maxChannels> outputs {};

    // The last legal value of each control, in port order.
    std::array<float, numControls> values;

    // Sized at instantiation: one piece per channel, in which the chain works in place.
    std::vector<std::vector<float>> work;
    std::array<float*, maxChannels> workPointers {};

    int latencyBlockSize = 0;
    int latencySamples = 0;
};
