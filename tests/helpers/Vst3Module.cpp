/*
 * Loads a VST3 bundle's platform binary, calls the module's entry function and takes its plug-in
 * factory, then undoes these in reverse in the destructor. The factory is released before the exit
 * function runs. The helpers in the anonymous namespace hold all that differs between Windows and
 * Linux: where the binary sits in the bundle and what its entry and exit functions are called.
 */
#include "Vst3Module.h"

namespace
{
// The binary inside the bundle and its entry and exit functions, as each platform's VST3 hosts know them.
#if JUCE_WINDOWS
juce::File binaryOf (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
}

bool enter (juce::DynamicLibrary& library)
{
    auto* entry = reinterpret_cast<bool (*)()> (library.getFunction ("InitDll"));
    return entry != nullptr && entry();
}

void leave (juce::DynamicLibrary& library)
{
    if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ExitDll")))
        exit();
}
#else
juce::File binaryOf (const juce::File& bundle)
{
    // On Linux the binary is named after the bundle without its extension: "x.vst3" gives
    // "Contents/x86_64-linux/x.so".
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

bool enter (juce::DynamicLibrary& library)
{
    auto* entry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry"));
    // ModuleEntry takes the library's native handle; a missing symbol or a false return leaves the
    // module not entered.
    return entry != nullptr && entry (library.getNativeHandle());
}

void leave (juce::DynamicLibrary& library)
{
    if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
        exit();
}
#endif
} // namespace

Vst3Module::Vst3Module (const juce::File& bundle)
{
    if (! library.open (binaryOf (bundle).getFullPathName()) || ! enter (library))
        return;

    // Set only after entry succeeded, so the destructor calls the exit function only for a module
    // that was entered.
    entered = true;

    if (auto* get = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (library.getFunction ("GetPluginFactory")))
        pluginFactory = get();
}

Vst3Module::~Vst3Module()
{
    // The factory is released first, reversing the order in which it and the entry were taken.
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (entered)
        leave (library);
}
