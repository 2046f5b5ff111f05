#include "Lv2Plugin.h"

#include "ParameterRanges.h"

#include <algorithm>
#include <cmath>
#include <limits>

Lv2Plugin::Lv2Plugin (int numChannelsToUse, double sampleRateToUse, int maximumBlockSize, int nominalBlockSizeToUse)
    : numChannels (numChannelsToUse),
      sampleRate (sampleRateToUse),
      pieceSize (ProcessingChain::sectionSizeFor (maximumBlockSize)),
      nominalBlockSize (nominalBlockSizeToUse),
      values { ParameterRanges::cleanDefault, ParameterRanges::speedDefault, ParameterRanges::filterDefault,
               ParameterRanges::monoDefault ? 1.0f : 0.0f },
      work ((size_t) numChannelsToUse, std::vector<float> ((size_t) pieceSize))
{
    for (int channel = 0; channel < numChannels; ++channel)
        workPointers[(size_t) channel] = work[(size_t) channel].data();
}

void Lv2Plugin::connectPort (std::uint32_t port, void* data) noexcept
{
    if (port < (std::uint32_t) numControls)
        controls[port] = static_cast<const float*> (data);
    else if (port == latencyPort)
        latency = static_cast<float*> (data);
    else if (const auto audio = port - firstAudioPort; audio < (std::uint32_t) numChannels)
        inputs[audio] = static_cast<const float*> (data);
    else if (audio < 2 * (std::uint32_t) numChannels)
        outputs[audio - (std::uint32_t) numChannels] = static_cast<float*> (data);
}

void Lv2Plugin::activate()
{
    // The smoothers start their ramps towards the values last known; the first block brings the ports' own.
    chain.setParameters (values[cleanPort], values[speedPort], values[filterPort], values[monoPort] != 0.0f);
    chain.prepare (sampleRate, numChannels, pieceSize);

    latencyBlockSize = nominalBlockSize;
    latencySamples = chain.latencyFor (nominalBlockSize);
}

void Lv2Plugin::deactivate()
{
    chain.release();
}

void Lv2Plugin::readControls() noexcept
{
    const auto percentage = ParameterRanges::percentage();
    const auto filter = ParameterRanges::filter();

    // A control that is not a number leaves the value as it was.
    auto read = [this] (Port port, auto&& legal)
    {
        if (const auto* control = controls[port]; control != nullptr && ! std::isnan (*control))
            values[port] = legal (*control);
    };

    read (cleanPort, [&] (float v) { return ParameterRanges::legalValue (percentage, v); });
    read (speedPort, [&] (float v) { return ParameterRanges::legalValue (percentage, v); });
    read (filterPort, [&] (float v) { return ParameterRanges::legalValue (filter, v); });
    read (monoPort, [] (float v) { return ParameterRanges::switchValue (v) ? 1.0f : 0.0f; });

    chain.setParameters (values[cleanPort], values[speedPort], values[filterPort], values[monoPort] != 0.0f);
}

void Lv2Plugin::run (std::uint32_t numSamples) noexcept
{
    readControls();

    // An empty block is one empty piece: like the VST3's, it still advances Clean and Speed.
    const auto length = (int) std::min<std::uint32_t> (numSamples, (std::uint32_t) std::numeric_limits<int>::max());
    int start = 0;

    do
    {
        const auto pieceLength = std::min (pieceSize, length - start);
        processPiece (start, pieceLength);
        start += pieceLength;
    }
    while (start < length);

    if (length > 0 && length != latencyBlockSize)
    {
        latencyBlockSize = length;
        latencySamples = chain.latencyFor (length);
    }

    if (latency != nullptr)
        *latency = (float) latencySamples;
}

const float* Lv2Plugin::inputFor (int channel) const noexcept
{
    if (inputs[(size_t) channel] != nullptr)
        return inputs[(size_t) channel];

    // A mono source on one side of the stereo plug-in is heard on both, at its own level.
    for (const auto* input : inputs)
        if (input != nullptr)
            return input;

    return nullptr;
}

void Lv2Plugin::processPiece (int start, int numSamples) noexcept
{
    // The chain works on copies, so an output that shares its input's buffer is handled like any other.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* piece = workPointers[(size_t) channel];

        if (const auto* input = inputFor (channel))
            std::copy (input + start, input + start + numSamples, piece);
        else
            std::fill (piece, piece + numSamples, 0.0f);
    }

    chain.process (workPointers.data(), numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        if (auto* output = outputs[(size_t) channel])
            std::copy (workPointers[(size_t) channel], workPointers[(size_t) channel] + numSamples, output + start);
}
