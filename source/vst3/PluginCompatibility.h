#pragma once

// The VST3 factory's compatibility class, and the SDK version that every class of the factory reports.
//
// Part of the VST3 wrapper's translation unit: the build's corrected copy of JUCE's wrapper includes this file right
// after its own classes, which it uses, and registers the class after the other two (cmake/Vst3WrapperFix.cmake).

#include "IPluginCompatibility.h"

// The SDK version string hosts read from each class.
constexpr Steinberg::char8 vst3SdkVersion[] = "VST 3.7.12";

DEF_CLASS_IID (Steinberg::IPluginCompatibility)

// Tells a host which older plug-in classes our audio module class replaces: none. Its class ID comes from our own
// two codes, not from an older plug-in's identifier, so no host may swap another plug-in in its projects for ours.
class PluginCompatibility : public Steinberg::IPluginCompatibility
{
public:
    // Formed from the manufacturer and plug-in codes, like the IDs of the wrapper's other two classes.
    static inline const Steinberg::TUID classID
        = INLINE_UID (0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

    static const Steinberg::PClassInfo2& classInfo()
    {
        // Not a component: no component flags and no sub-categories.
        static const Steinberg::PClassInfo2 info (classID,
                                                  Steinberg::PClassInfo::kManyInstances,
                                                  kPluginCompatibilityClass,
                                                  JucePlugin_Name,
                                                  0,
                                                  "",
                                                  JucePlugin_Manufacturer,
                                                  JucePlugin_VersionString,
                                                  vst3SdkVersion);
        return info;
    }

    static Steinberg::FUnknown* create (Steinberg::Vst::IHostApplication*)
    {
        return static_cast<Steinberg::IPluginCompatibility*> (new PluginCompatibility());
    }

    Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) override
    {
        if (stream == nullptr)
            return Steinberg::kInvalidArgument;

        const auto json = describeCompatibility();
        const auto size = (Steinberg::int32) json.getNumBytesAsUTF8();
        Steinberg::int32 written = 0;

        if (stream->write (const_cast<char*> (json.toRawUTF8()), size, &written) != Steinberg::kResultOk || written != size)
            return Steinberg::kResultFalse;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID targetIID, void** obj) override
    {
        const auto result = juce::testForMultiple (*this,
                                                   targetIID,
                                                   juce::UniqueBase<Steinberg::IPluginCompatibility> {},
                                                   juce::UniqueBase<Steinberg::FUnknown> {});

        if (result.isOk())
            return result.extract (obj);

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    JUCE_DECLARE_VST3_COM_REF_METHODS

private:
    PluginCompatibility() = default;
    virtual ~PluginCompatibility() = default;

    // An entry names a class of this factory as "New" and at least one older class it replaces as "Old"; this
    // product replaces none, so the answer is an empty list.
    static juce::String describeCompatibility()
    {
        const juce::ScopedJuceInitialiser_GUI libraryInitialiser;
       #if JUCE_LINUX || JUCE_BSD
        const juce::SharedResourcePointer<juce::MessageThread> messageThread;
       #endif

        // Older classes are the processor's to name, through its VST3 client extensions, so a throw-away instance is
        // asked, made as the host's components are made. JUCE 7.0.5's extensions cannot name classes, so there is
        // no entry.
        const auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_VST3);

        return juce::JSON::toString (juce::Array<juce::var>(), true);
    }

    std::atomic<int> refCount { 1 };
};
