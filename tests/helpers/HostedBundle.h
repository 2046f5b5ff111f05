#pragma once

#include "HostedPlugin.h"

// The bundle this build made, loaded as a host loads it; fails the current test when it cannot be.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltBundle (double sampleRate = 48000.0, int blockSize = 512);

juce::File builtBundle();
