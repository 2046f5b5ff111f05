#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hosting
{
// Restores a state a host saved (as hushling-inspect --save writes it) into an instance; fills `error` and returns
// false when the file cannot be read or is not a saved plug-in state.
bool restoreState (juce::AudioPluginInstance& instance, const juce::File& file, juce::String& error);
} // namespace hosting
