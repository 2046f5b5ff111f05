#include "Vst3Module.h"

Vst3Module::Vst3Module (const juce::File& bundle)
{
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux")
                            .getChildFile (bundle.getFileNameWithoutExtension() + ".so");

    if (! library.open (binary.getFullPathName()))
        return;

    using ModuleEntry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*) ();

    if (auto* entry = reinterpret_cast<ModuleEntry> (library.getFunction ("ModuleEntry"));
        entry != nullptr && entry (library.getNativeHandle()))
        if (auto* get = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory")))
            pluginFactory = get();
}

Vst3Module::~Vst3Module()
{
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
        exit();
}
