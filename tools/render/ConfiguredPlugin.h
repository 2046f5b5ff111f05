#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace render
{
// Loads the bundle as a host does, gives it the file's bus layout, restores the saved state, applies the settings
// by parameter name and prepares it for the rate and block size. Throws RenderError when any step is refused.
std::unique_ptr<juce::AudioPluginInstance> loadConfiguredPlugin (const RenderOptions& options,
                                                                 double sampleRate,
                                                                 int numChannels);
} // namespace render
