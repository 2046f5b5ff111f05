// Loads a VST3 bundle as a host does and prints what the host sees: identity, accepted bus layouts and
// parameters. It can also restore a saved state, change parameters and save the state again.

#include "HostedPlugin.h"
#include "SavedState.h"

#include <iostream>

namespace
{
constexpr auto usage = R"(usage: hushling-inspect BUNDLE [--restore FILE] [--set NAME=VALUE]... [--save FILE]

Loads a VST3 bundle through JUCE's VST3 hosting, as a host would, and prints its name, vendor, version,
category, the bus layouts it accepts and its parameters (index, ID, name, default, value).

  --restore FILE     restore a state saved by --save into the new instance first
  --set NAME=VALUE   set a parameter by name from its text, e.g. --set Clean=30 or --set Mono=off
  --save FILE        save the instance's state after the changes above
  --help             show this text
)";

// An empty File in any field means that option was not given. `settings` keeps each NAME=VALUE in
// command-line order.
struct Options
{
    juce::File bundle;
    juce::File restoreFrom;
    juce::File saveTo;
    juce::StringArray settings;
};

// std::exit ends the process with status 1 without unwinding the stack, so locals such as the
// plug-in instance are not destroyed first.
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "hushling-inspect: " << message << std::endl;
    std::exit (1);
}

// Options may come in any order around the bundle. Every path is resolved against the working
// directory, so both relative and absolute paths work.
Options parse (const juce::StringArray& args)
{
    Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Takes the next argument as the option's value and steps `i` past it, so "--set Clean=30"
        // uses two entries. A value may itself start with "-".
        auto value = [&]
        {
            if (i + 1 >= args.size())
                fail (arg + " needs a value (see --help)");
            return args[++i];
        };

        // Help wins over any argument after it, but a bad option before it has already failed.
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            std::exit (0);
        }
        else if (arg == "--restore")
            options.restoreFrom = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--save")
            options.saveTo = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--set")
            options.settings.add (value());
        else if (arg.startsWith ("-"))
            fail ("unknown option " + arg + " (see --help)");
        else if (options.bundle == juce::File())
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            fail ("more than one bundle given: " + arg);
    }

    if (options.bundle == juce::File())
        fail ("no bundle given (see --help)");

    return options;
}

void applySetting (juce::AudioPluginInstance& instance, const juce::String& setting)
{
    // Splits at the first "=", so "A=B=C" names A with the text "B=C". Spaces around either part
    // are trimmed.
    const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    // Without an "=", the name would be the whole setting and the text empty, so the raw setting
    // has to be checked.
    if (name.isEmpty() || ! setting.contains ("="))
        fail ("--set takes NAME=VALUE, not " + setting);

    for (auto* parameter : instance.getParameters())
    {
        // The first parameter whose name, up to 64 characters, matches ignoring case is the one
        // set.
        if (parameter->getName (64).equalsIgnoreCase (name))
        {
            // The text goes through the parameter's own parsing into a normalised value, so "off"
            // works for a switch.
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            return;
        }
    }

    fail ("no parameter named " + name);
}

void saveState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    if (! file.replaceWithData (state.getData(), state.getSize()))
        fail ("cannot write the state file " + file.getFullPathName());
}

void describe (juce::AudioPluginInstance& instance, const juce::PluginDescription& description)
{
    std::cout << "Name:      " << description.name << '\n'
              << "Vendor:    " << description.manufacturerName << '\n'
              << "Version:   " << description.version << '\n'
              << "Category:  " << description.category << '\n'
              << "Format:    " << description.pluginFormatName << ", "
              << (description.isInstrument ? "instrument" : "effect") << '\n'
              << "File:      " << description.fileOrIdentifier << "\n\n"
              << "Bus layouts:\n";

    // Each common layout is only asked about; the instance's own layout is left as it is.
    for (const auto& [layoutName, layout] : hosting::commonLayouts())
        std::cout << "  " << (instance.checkBusesLayoutSupported (layout) ? "accepted  " : "rejected  ")
                  << layoutName << '\n';

    std::cout << "\nParameters:\n";
    // Column widths are fixed at 4, 12, 10 and 10, so a longer value pushes the rest of its row to
    // the right.
    std::cout << "  " << juce::String ("#").paddedRight (' ', 4) << juce::String ("ID").paddedRight (' ', 12)
              << juce::String ("Name").paddedRight (' ', 10) << juce::String ("Default").paddedRight (' ', 10)
              << "Value\n";

    for (auto* parameter : instance.getParameters())
    {
        const auto id = [parameter]
        {
            // A hosted parameter can report its own ID; any other falls back to its index.
            if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                return withID->getParameterID();
            return juce::String (parameter->getParameterIndex());
        }();

        std::cout << "  " << juce::String (parameter->getParameterIndex()).paddedRight (' ', 4)
                  << id.paddedRight (' ', 12) << parameter->getName (64).paddedRight (' ', 10)
                  << parameter->getText (parameter->getDefaultValue(), 32).paddedRight (' ', 10)
                  << parameter->getCurrentValueAsText() << '\n';
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto options = parse (args);

    juce::String error;
    const auto description = hosting::describeBundle (options.bundle, error);
    // The bundle is scanned twice: once here for the description that describe prints, and once
    // inside loadBundle. When the first scan fails, loading is skipped and `error` already holds
    // its message.
    auto instance = description ? hosting::loadBundle (options.bundle, 48000.0, 512, error) : nullptr;

    if (instance == nullptr)
        fail (error);

    // The restore comes before the settings, so --set changes the restored values instead of being
    // overwritten by them.
    if (options.restoreFrom != juce::File() && ! hosting::restoreState (*instance, options.restoreFrom, error))
        fail (error);

    for (const auto& setting : options.settings)
        applySetting (*instance, setting);

    // Runs after the restore and the settings, so the Value column shows their result.
    describe (*instance, *description);

    if (options.saveTo != juce::File())
    {
        saveState (*instance, options.saveTo);
        std::cout << "\nState saved to " << options.saveTo.getFullPathName() << '\n';
    }

    return 0;
}
