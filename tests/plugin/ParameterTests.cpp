/*
 * Checks the processor's parameter layout against a table of expected facts, and how each
 * parameter turns requested numbers and typed text into stored values. Every test builds a fresh
 * processor and reaches its parameters through the parameter tree by ID. Values go through the
 * normalised 0 to 1 range before the stored raw value is compared.
 */
#include "Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::RangedAudioParameter& parameter (HushlingAudioProcessor& processor, const juce::String& id)
{
    auto* found = processor.parameters.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

struct ParameterFacts
{
    const char* id;
    const char* name;
    float defaultValue;
    // The normalised default is the default's position within the range: Filter's 120 within 20 to
    // 500 gives (120 - 20) / 480.
    float normalisedDefault;
    // This is what getCurrentValueAsText shows at the default: two decimals for Clean and Speed, a
    // whole number for Filter, and On for Mono.
    const char* defaultText;
};

// Entries are in the order in which the processor exposes its parameters, because the test below
// pairs them by index.
const ParameterFacts layout[] {
    { "clean", "Clean", 60.0f, 0.6f, "60.00" },
    { "speed", "Speed", 100.0f, 1.0f, "100.00" },
    { "filter", "Filter", 120.0f, 100.0f / 480.0f, "120" },
    { "mono", "Mono", 1.0f, 1.0f, "On" },
};
} // namespace

TEST (Parameters, LayoutOrderNamesDefaultsAndTexts)
{
    HushlingAudioProcessor processor;
    const auto& all = processor.getParameters();
    // Asserting the count first keeps the indexed loop within the four entries of layout.
    ASSERT_EQ (all.size(), 4);

    for (int index = 0; index < 4; ++index)
    {
        const auto& facts = layout[index];
        SCOPED_TRACE (facts.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[index]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), facts.id);
        EXPECT_EQ (ranged->getName (32), facts.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_NEAR (ranged->getDefaultValue(), facts.normalisedDefault, 1e-6);
        EXPECT_EQ (ranged->getCurrentValueAsText(), facts.defaultText);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (facts.id)->load(), facts.defaultValue);
    }
}

TEST (Parameters, ValuesAreClampedAndSnappedToTheirInterval)
{
    struct Case { const char* id; float requested; float expected; };
    // Values outside the range clamp to its ends, for example -5 to 0 for Clean and 1000 to 500
    // for Filter. Values inside snap to the parameter's step, so 33.337 becomes 33.34 and 119.6
    // becomes 120.
    const Case cases[] {
        { "clean", 33.337f, 33.34f },
        { "clean", -5.0f, 0.0f },
        { "speed", 250.0f, 100.0f },
        { "filter", 119.6f, 120.0f },
        { "filter", 10.0f, 20.0f },
        { "filter", 1000.0f, 500.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.requested));
        HushlingAudioProcessor processor;
        auto& p = parameter (processor, c.id);
        p.setValueNotifyingHost (p.convertTo0to1 (c.requested));
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expected, 1e-4);
    }
}

TEST (Parameters, TextIsReadBackAsAValue)
{
    struct Case { const char* id; const char* text; float expected; };
    // Mono reads words regardless of case, and it reads a number as on unless it is 0, so 3 gives
    // 1.
    const Case cases[] {
        { "clean", "33.337", 33.34f }, { "filter", "250", 250.0f },
        { "mono", "on", 1.0f },        { "mono", "YES", 1.0f },   { "mono", "True", 1.0f },
        { "mono", "off", 0.0f },       { "mono", "No", 0.0f },    { "mono", "FALSE", 0.0f },
        { "mono", "3", 1.0f },         { "mono", "0", 0.0f },
    };

    // One processor serves every case because getValueForText only converts text and stores
    // nothing.
    HushlingAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        auto& p = parameter (processor, c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.expected, 1e-4);
    }
}
