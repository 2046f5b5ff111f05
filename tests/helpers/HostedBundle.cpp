/*
 * Finds the plug-in bundle this build produced from its compiled-in path and loads it through
 * hosting::loadBundle; a load error fails the test, and the null instance is still returned.
 */
#include "HostedBundle.h"

#include "BuiltBundle.h"

#include <gtest/gtest.h>

juce::File builtBundle()
{
    return juce::File (juce::CharPointer_UTF8 (builtBundlePath));
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltBundle (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = hosting::loadBundle (builtBundle(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
