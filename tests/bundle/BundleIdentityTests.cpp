/*
 * Checks the built VST3 bundle as a host sees it: the description a scanner reads, the parameter
 * list with its default texts, which bus layouts are accepted, and that state saved by one
 * instance restores into a second one. The tests share nothing; each loads its own instance or
 * description.
 */
#include "HostedBundle.h"

#include <gtest/gtest.h>

TEST (Bundle, HostSeesTheProductIdentity)
{
    juce::String error;
    // On failure `error` carries the reason, which the assertion streams into its message.
    const auto description = hosting::describeBundle (builtBundle(), error);
    ASSERT_TRUE (description.has_value()) << error;

    EXPECT_EQ (description->name, "Hushling Noise Suppressor");
    EXPECT_EQ (description->manufacturerName, "Quellwave");
    EXPECT_EQ (description->version, "1.3.0");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST (Bundle, ListsTheFourParametersThenBypass)
{
    auto instance = loadBuiltBundle();
    ASSERT_NE (instance, nullptr);

    struct Expected { const char* name; const char* defaultText; };
    const Expected expected[] { { "Clean", "60.00" }, { "Speed", "100.00" }, { "Filter", "120" },
                                { "Mono", "On" },     { "Bypass", "Off" } };

    const auto& parameters = instance->getParameters();
    // Four plug-in parameters at indices 0 to 3, then the host bypass the binding adds at index 4.
    ASSERT_EQ (parameters.size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (32), expected[i].name);
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].defaultText) << expected[i].name;
        EXPECT_TRUE (parameters[i]->isAutomatable()) << expected[i].name;
    }

    // Bypass is an on/off switch, and it is the very object the instance reports as its bypass
    // parameter.
    EXPECT_EQ (parameters[4]->getNumSteps(), 2);
    EXPECT_EQ (instance->getBypassParameter(), parameters[4]);
}

TEST (Bundle, NegotiatesOnlyMatchingMonoOrStereoLayouts)
{
    auto instance = loadBuiltBundle();
    ASSERT_NE (instance, nullptr);

    // A disabled bus is not a layout in VST3: the host switches the bus off and the binding feeds it silence,
    // so that case belongs to the processor's own rule and is tested in-process.
    const std::map<juce::String, bool> accepted {
        { "mono in, mono out", true },      { "stereo in, stereo out", true }, { "mono in, stereo out", false },
        { "stereo in, mono out", false },   { "5.1 in, 5.1 out", false },     { "stereo in, no output", false },
    };

    // Only layouts named in the map are checked; any other layout the helper lists is skipped.
    for (const auto& [name, layout] : hosting::commonLayouts())
        if (const auto expected = accepted.find (name); expected != accepted.end())
            EXPECT_EQ (instance->checkBusesLayoutSupported (layout), expected->second) << name;
}

TEST (Bundle, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto first = loadBuiltBundle();
    auto second = loadBuiltBundle();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    const auto& parameters = first->getParameters();
    // Texts for Clean, Speed, Filter and Mono in that order, turned into normalised values by each
    // parameter's own parser.
    const char* settings[] { "33.34", "12.5", "250", "Off" };

    for (int i = 0; i < 4; ++i)
        parameters[i]->setValueNotifyingHost (parameters[i]->getValueForText (settings[i]));

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), juce::String (settings[i]).replace ("12.5", "12.50"));
}
