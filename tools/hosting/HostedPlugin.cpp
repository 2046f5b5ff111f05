/*
 * Wraps JUCE's VST3 hosting for the tools. describeBundle checks the path and asks
 * VST3PluginFormat for the classes in the module, keeping the first. loadBundle runs that scan
 * again and creates an instance from the description at the given rate and block size. Failures
 * come back as an empty result with a message in the caller's `error`. commonLayouts is a fixed
 * list of named bus layouts to try against an instance.
 */
#include "HostedPlugin.h"

namespace hosting
{
namespace
{
// JUCE 7.0.5 loads a Windows VST3 from its module file, not from the bundle folder around it as Windows hosts do
// since the bundle format came: on Windows it is handed the module inside the bundle.
juce::File moduleToLoad (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    // Only a folder is mapped: Foo.vst3 becomes Foo.vst3/Contents/x86_64-win/Foo.vst3. A file path
    // passes through unchanged.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
   #endif

    return bundle;
}
} // namespace

std::optional<juce::PluginDescription> describeBundle (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, moduleToLoad (bundle).getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return {};
    }

    // Only the first class is kept; any others in the bundle are ignored.
    return *descriptions.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle,
                                                      double sampleRate,
                                                      int blockSize,
                                                      juce::String& error)
{
    const auto description = describeBundle (bundle, error);

    if (! description)
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    // The format can fail without a message, so this keeps `error` from being empty when no
    // instance comes back.
    if (instance == nullptr && error.isEmpty())
        error = "the bundle did not create a plug-in instance: " + bundle.getFullPathName();

    return instance;
}

std::vector<NamedLayout> commonLayouts()
{
    using Set = juce::AudioChannelSet;

    auto layout = [] (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.addArray (inputs);
        result.outputBuses.addArray (outputs);
        return result;
    };

    // "input disabled" has one input bus that is disabled, while "no output" has no output buses
    // at all.
    return {
        { "mono in, mono out", layout ({ Set::mono() }, { Set::mono() }) },
        { "stereo in, stereo out", layout ({ Set::stereo() }, { Set::stereo() }) },
        { "mono in, stereo out", layout ({ Set::mono() }, { Set::stereo() }) },
        { "stereo in, mono out", layout ({ Set::stereo() }, { Set::mono() }) },
        { "input disabled, stereo out", layout ({ Set::disabled() }, { Set::stereo() }) },
        { "5.1 in, 5.1 out", layout ({ Set::create5point1() }, { Set::create5point1() }) },
        { "stereo in, no output", layout ({ Set::stereo() }, {}) },
    };
}
} // namespace hosting
