// The bundle as LV2 hosts read it: two plug-ins whose control ports offer what the VST3 parameters offer.

#include "BuiltLv2Bundle.h"
#include "Lv2Host.h"
#include "ParameterRanges.h"

#include <gtest/gtest.h>

namespace
{
// world is declared before plugin, so it exists when plugin's initialiser looks up the parameter
// URI. plugin is null when the world does not hold that URI, which is why each test asserts on it
// first.
struct Lv2Description : testing::TestWithParam<const char*>
{
    const Lv2World world;
    const LilvPlugin* plugin = world.plugin (GetParam());

    // Every node made here is kept in nodes and freed by the destructor, so callers must never
    // free what uri returns.
    LilvNode* uri (const char* text) { return nodes.emplace_back (lilv_new_uri (world.get(), text)); }

    // The destructor's body runs before any member is destroyed, so the nodes are freed while
    // world still exists.
    ~Lv2Description() override
    {
        for (auto* node : nodes)
            lilv_node_free (node);
    }

    std::vector<LilvNode*> nodes;
};

// Takes ownership of node and frees it. Nodes that lilv only lends, such as the library URI or a
// port symbol, are passed through lilv_node_duplicate first. A null node gives an empty string.
std::string text (LilvNode* node)
{
    const std::string result = node != nullptr ? lilv_node_as_string (node) : "";
    lilv_node_free (node);
    return result;
}

TEST_P (Lv2Description, NamesTheProductAndItsMaker)
{
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (lilv_plugin_verify (plugin));
    EXPECT_EQ (text (lilv_plugin_get_name (plugin)), "Hushling Noise Suppressor");
    EXPECT_EQ (text (lilv_plugin_get_author_name (plugin)), "Quellwave");
    EXPECT_EQ (text (lilv_plugin_get_author_email (plugin)), "mailto:support@quellwave.com");
    EXPECT_EQ (text (lilv_plugin_get_author_homepage (plugin)), "https://www.quellwave.com");
    // Only the end of the library URI is checked, since the folder it points into varies from
    // build to build.
    EXPECT_TRUE (juce::String (text (lilv_node_duplicate (lilv_plugin_get_library_uri (plugin)))).endsWith ("hushling.so"));

    // Nothing a host must provide: filter-chain and lv2apply offer no features at all.
    auto* required = lilv_plugin_get_required_features (plugin);
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);
}

TEST_P (Lv2Description, ControlPortsOfferTheParametersRangesAndDefaults)
{
    ASSERT_NE (plugin, nullptr);

    // property names a port property the control must also carry; null means no extra property is
    // checked.
    struct Control { const char* symbol; juce::NormalisableRange<float> range; float defaultValue; const char* property; };
    const Control controls[] {
        { "clean", ParameterRanges::percentage(), ParameterRanges::cleanDefault, nullptr },
        { "speed", ParameterRanges::percentage(), ParameterRanges::speedDefault, nullptr },
        { "filter", ParameterRanges::filter(), ParameterRanges::filterDefault, LV2_CORE__integer },
        { "mono", { 0.0f, 1.0f, 1.0f }, ParameterRanges::monoDefault ? 1.0f : 0.0f, LV2_CORE__toggled },
    };

    for (const auto& control : controls)
    {
        // The symbol node only serves the lookup and is freed straight away. The port belongs to
        // the plugin and is not freed.
        auto* symbol = lilv_new_string (world.get(), control.symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr) << control.symbol;

        EXPECT_TRUE (lilv_port_is_a (plugin, port, uri (LV2_CORE__ControlPort))) << control.symbol;
        EXPECT_TRUE (lilv_port_is_a (plugin, port, uri (LV2_CORE__InputPort))) << control.symbol;
        EXPECT_TRUE (lilv_port_has_property (plugin, port, uri (LV2_CORE__connectionOptional))) << control.symbol;

        if (control.property != nullptr)
            EXPECT_TRUE (lilv_port_has_property (plugin, port, uri (control.property))) << control.symbol;

        LilvNode *defaultValue, *minimum, *maximum;
        // The three nodes lilv_port_get_range fills in belong to the caller, so they are freed
        // after use. Exact equality means each port must carry exactly the value the parameter
        // ranges hold.
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        EXPECT_EQ (lilv_node_as_float (defaultValue), control.defaultValue) << control.symbol;
        EXPECT_EQ (lilv_node_as_float (minimum), control.range.start) << control.symbol;
        EXPECT_EQ (lilv_node_as_float (maximum), control.range.end) << control.symbol;
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);
    }
}

TEST_P (Lv2Description, ReportsItsLatencyAndCarriesItsChannels)
{
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (lilv_plugin_has_latency (plugin));

    // lilv_plugin_has_latency was expected above; the index it reports is looked up to check the
    // port's symbol and its optional connection.
    const auto latencyPort = lilv_plugin_get_latency_port_index (plugin);
    const auto* port = lilv_plugin_get_port_by_index (plugin, latencyPort);
    EXPECT_EQ (text (lilv_node_duplicate (lilv_port_get_symbol (plugin, port))), "latency");
    EXPECT_TRUE (lilv_port_has_property (plugin, port, uri (LV2_CORE__connectionOptional)));

    const auto channels = std::string (GetParam()) == Lv2Uris::mono ? 1u : 2u;
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, uri (LV2_CORE__AudioPort), uri (LV2_CORE__InputPort), nullptr), channels);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, uri (LV2_CORE__AudioPort), uri (LV2_CORE__OutputPort), nullptr), channels);
    // The four controls and the latency port make 5, plus one input and one output audio port per
    // channel: 7 for mono, 9 for stereo.
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), 5 + 2 * channels);
}

// The stereo URI and any other one are both named "Stereo"; only the mono URI gives "Mono".
INSTANTIATE_TEST_SUITE_P (Plugins, Lv2Description, testing::Values (Lv2Uris::mono, Lv2Uris::stereo),
                          [] (const auto& info) { return std::string (info.param) == Lv2Uris::mono ? "Mono" : "Stereo"; });

// nm -D --defined-only prints one line for each dynamic symbol the binary defines, so exactly one
// line ending in lv2_descriptor means nothing else is exported.
TEST (Lv2Binary, ExportsItsEntryPointOnlyAndNeedsNoDisplayLibrary)
{
    const auto binary = juce::File (juce::CharPointer_UTF8 (builtLv2BundlePath)).getChildFile ("hushling.so");

    juce::ChildProcess symbols;
    ASSERT_TRUE (symbols.start (juce::StringArray { "nm", "-D", "--defined-only", binary.getFullPathName() }));
    // trim drops the trailing newline, so no empty last line is counted as a symbol.
    const auto exported = juce::StringArray::fromLines (symbols.readAllProcessOutput().trim());
    ASSERT_EQ (exported.size(), 1) << exported.joinIntoString ("\n");
    EXPECT_TRUE (exported[0].endsWith (" lv2_descriptor"));

    juce::ChildProcess dynamicSection;
    ASSERT_TRUE (dynamicSection.start (juce::StringArray { "readelf", "-d", binary.getFullPathName() }));
    // readelf -d lists the NEEDED libraries. The checks below are substring matches, so "libX"
    // also catches libX11, libXext and the like.
    const auto needed = dynamicSection.readAllProcessOutput();

    for (const auto* library : { "libX", "libxcb", "libGL", "libfreetype", "libasound", "libcurl" })
        EXPECT_FALSE (needed.contains (library)) << library << " in\n" << needed;
}
} // namespace
