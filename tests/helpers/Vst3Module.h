#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ipluginbase.h>

// A VST3 bundle's binary opened as a host opens it: loaded, its entry function called and its factory taken, for
// tests that make a host's raw VST3 calls.
class Vst3Module
{
public:
    explicit Vst3Module (const juce::File& bundle);
    ~Vst3Module();

    // Null when the binary could not be loaded or gave no factory.
    Steinberg::IPluginFactory* factory() const noexcept { return pluginFactory; }

private:
    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Vst3Module)
};
