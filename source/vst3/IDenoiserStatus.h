#pragma once

#include <juce_core/juce_core.h>

// The SDK's header shadows names in ways the project's warnings flag.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// Our own interface on the plug-in's VST3 audio component. Where RNNoise cannot be given memory (an address-space
// limit), an instance stays silent instead of failing, and a host cannot tell that silence from denoised silence:
// our tools ask through this interface whether the last prepare made the denoiser, and refuse to write silence.
namespace Quellwave
{
class IDenoiserStatus : public Steinberg::FUnknown
{
public:
    // kResultTrue when the instance was prepared at a rate it runs at but could not make its denoiser.
    virtual Steinberg::tresult PLUGIN_API couldNotMakeDenoiser() = 0;
};

DECLARE_CLASS_IID (IDenoiserStatus, 0x48757368, 0x6C696E67, 0x44656E6F, 0x69736572)
} // namespace Quellwave
