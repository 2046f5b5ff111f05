#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

// The VST3 interface through which a host asks a factory's compatibility class which older plug-in classes the
// factory's classes replace (VST3 SDK 3.7.5 on). JUCE 7.0.5 bundles SDK 3.7.2, which predates it, so it is declared
// here as the SDK declares it in pluginterfaces/base/iplugincompatibility.h.
namespace Steinberg
{
#define kPluginCompatibilityClass "Plugin Compatibility Class"

class IPluginCompatibility : public FUnknown
{
public:
    // Writes the UTF-8 JSON description of the compatibility into the stream; kResultTrue on success.
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
} // namespace Steinberg
