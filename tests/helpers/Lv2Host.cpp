/*
 * Hosts the built LV2 bundle through lilv. Lv2World loads the bundle into a world of its own.
 * Lv2Instance finds a plug-in there by URI and instantiates it with a URID map and buffer-size
 * options, or with no features at all. It then connects every port: audio ports to vectors it
 * owns, the port with symbol "latency" to latencyValue, and each other port to a control value
 * that starts at the port's default. process() copies the input block by block into the input
 * vectors, runs the plug-in and copies the outputs out. An instance keeps the world's LilvWorld
 * pointer, so the world must outlive it.
 */
#include "Lv2Host.h"

#include "BuiltLv2Bundle.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

namespace
{
// A URID map for the plug-in's instantiation; plug-ins map only while they are made.
LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    // The map is static, so it is shared by every instance for the whole run. emplace leaves an
    // existing entry alone, which keeps each URI's id stable. Ids start at 1 because 0 is not a
    // valid URID: the first new URI gets 1, the next 2, and the first again gets 1.
    static std::map<std::string, LV2_URID> ids;
    return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
}

// The handle is null because mapUri ignores it.
LV2_URID_Map uridMap { nullptr, mapUri };
} // namespace

juce::File builtLv2Folder()
{
    return juce::File (juce::CharPointer_UTF8 (builtLv2BundlePath)).getParentDirectory();
}

Lv2World::Lv2World() : world (lilv_world_new())
{
    // A bundle URI names a directory and must end in a slash.
    auto* bundle = lilv_new_file_uri (world, nullptr, (juce::String (builtLv2BundlePath) + "/").toRawUTF8());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);
}

Lv2World::~Lv2World()
{
    lilv_world_free (world);
}

// The returned plug-in belongs to the world and is not freed by the caller.
const LilvPlugin* Lv2World::plugin (const char* uri) const
{
    auto* node = lilv_new_uri (world, uri);
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

Lv2Instance::Lv2Instance (const Lv2World& worldToUse, const char* uri, double sampleRate, int maximumBlockLength,
                          int nominalBlockLength, int capacity)
    : world (worldToUse.get()), plugin (worldToUse.plugin (uri))
{
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "no plug-in " << uri << " in the built bundle";
        return;
    }

    // The options point at this constructor's own parameters, so they are valid only while
    // lilv_plugin_instantiate runs. The all-zero last entry ends the list.
    const auto intType = mapUri (nullptr, LV2_ATOM__Int);
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maximumBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &nominalBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* withOptions[] { &mapFeature, &optionsFeature, nullptr };
    const LV2_Feature* withoutOptions[] { nullptr };

    // Without a maximum block length, no features are passed at all, not even the URID map.
    instance = lilv_plugin_instantiate (plugin, sampleRate, maximumBlockLength > 0 ? withOptions : withoutOptions);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "lilv could not instantiate " << uri;
        return;
    }

    auto* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* input = lilv_new_uri (world, LV2_CORE__InputPort);

    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audio))
        {
            // Any audio port that is not an input is treated as an output.
            auto& buffers = lilv_port_is_a (plugin, port, input) ? inputs : outputs;
            // Each buffer is sized once to `capacity` zeroed samples. Growing the outer vector
            // moves inner vectors but not their heap storage, so pointers connected earlier stay
            // valid.
            buffers.emplace_back ((size_t) capacity, 0.0f);
            lilv_instance_connect_port (instance, index, buffers.back().data());
        }
        else if (symbol == "latency")
        {
            lilv_instance_connect_port (instance, index, &latencyValue);
        }
        else
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            // A std::map keeps its nodes in place as entries are added, so the address connected
            // below stays valid. The plug-in reads the value on every run, which is why setControl
            // only has to write the map entry.
            controls[symbol] = lilv_node_as_float (defaultValue);
            controlIndices[symbol] = index;
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, index, &controls[symbol]);
        }
    }

    lilv_node_free (audio);
    lilv_node_free (input);
}

Lv2Instance::~Lv2Instance()
{
    // An instance that failed to be made has nothing to deactivate or free.
    if (instance != nullptr)
    {
        deactivate();
        lilv_instance_free (instance);
    }
}

// Looks a port up by symbol. For an unknown symbol it fails the test and returns 0.
std::uint32_t Lv2Instance::portIndex (const char* symbol) const
{
    auto* node = lilv_new_string (world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);

    EXPECT_NE (port, nullptr) << "no port " << symbol;
    return port != nullptr ? lilv_port_get_index (plugin, port) : 0;
}

void Lv2Instance::setControl (const char* symbol, float value)
{
    // ASSERT_ returns from this void function, so an unknown symbol is never inserted by
    // operator[] as an unconnected entry.
    ASSERT_EQ (controls.count (symbol), 1u) << symbol;
    controls[symbol] = value;
}

void Lv2Instance::disconnect (const char* symbol)
{
    lilv_instance_connect_port (instance, portIndex (symbol), nullptr);
}

void Lv2Instance::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

void Lv2Instance::deactivate()
{
    // The guard lets deactivate run twice or before any activate; the destructor relies on this.
    if (active)
        lilv_instance_deactivate (instance);

    active = false;
}

void Lv2Instance::run (int numSamples)
{
    lilv_instance_run (instance, (std::uint32_t) numSamples);
}

// Block lengths cycle and the last block is cut short. With {512, 100} and 1000 samples, the runs
// are 512, 100 and 388. Plug-in channels beyond the input's take input channel `channel % count`,
// so a mono input feeds both channels of a stereo plug-in. Each block records one latency reading.
juce::AudioBuffer<float> Lv2Instance::process (const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes)
{
    juce::AudioBuffer<float> output (numChannels(), input.getNumSamples());

    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        const auto length = std::min (blockSizes[(size_t) block % blockSizes.size()], input.getNumSamples() - start);

        for (int channel = 0; channel < numChannels(); ++channel)
            std::copy (input.getReadPointer (channel % input.getNumChannels(), start),
                       input.getReadPointer (channel % input.getNumChannels(), start) + length,
                       inputs[(size_t) channel].begin());

        run (length);
        reportedLatencies.push_back (latencyValue);

        for (int channel = 0; channel < numChannels(); ++channel)
            output.copyFrom (channel, start, outputs[(size_t) channel].data(), length);

        start += length;
    }

    return output;
}
