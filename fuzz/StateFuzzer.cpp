// Feeds arbitrary bytes to the processor's state restore, as a corrupt or hostile project file would.
// It must never crash, and a frame it rejects must leave every parameter as it was.

#include "Parameters.h"
#include "PluginProcessor.h"
#include "StateFrame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
std::array<float, 4> valuesOf (HushlingAudioProcessor& processor)
{
    return { processor.parameters.getRawParameterValue (cleanID)->load(),
             processor.parameters.getRawParameterValue (speedID)->load(),
             processor.parameters.getRawParameterValue (filterID)->load(),
             processor.parameters.getRawParameterValue (monoID)->load() };
}

bool isAcceptedFrame (const uint8_t* data, int size)
{
    const auto xml = readStateFrame (data, size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMETERS");
}

// One processor for the whole run. JUCE and the processor live in one object so that they are torn down in the
// right order at exit, before the statics JUCE creates on the way.
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    HushlingAudioProcessor processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;
    auto& processor = harness.processor;

    const auto sizeInBytes = (int) std::min<size_t> (size, 1 << 20);
    const auto before = valuesOf (processor);
    processor.setStateInformation (data, sizeInBytes);
    const auto after = valuesOf (processor);

    if (! isAcceptedFrame (data, sizeInBytes) && after != before)
        std::abort();

    const float lowest[] { 0.0f, 0.0f, 20.0f, 0.0f };
    const float highest[] { 100.0f, 100.0f, 500.0f, 1.0f };

    for (size_t i = 0; i < after.size(); ++i)
        if (! (after[i] >= lowest[i] && after[i] <= highest[i]))
            std::abort();

    return 0;
}
