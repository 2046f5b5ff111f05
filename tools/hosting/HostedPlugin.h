#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loading a VST3 bundle through JUCE's VST3 hosting, exactly as a JUCE-based host does.
namespace hosting
{
// Describes the bundle's first plug-in class; fills `error` and returns nothing when it cannot be read.
std::optional<juce::PluginDescription> describeBundle (const juce::File& bundle, juce::String& error);

// Creates an instance of the bundle's first plug-in class, ready for prepareToPlay.
std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle,
                                                      double sampleRate,
                                                      int blockSize,
                                                      juce::String& error);

// The bus layouts a host commonly proposes, for listing what a plug-in accepts.
struct NamedLayout
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
};

std::vector<NamedLayout> commonLayouts();
} // namespace hosting
