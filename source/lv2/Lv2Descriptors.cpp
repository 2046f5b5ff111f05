// The LV2 entry point: a mono and a stereo plug-in over the same Lv2Plugin.

#include "Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <iterator>
#include <new>

namespace
{
// Sizes used when the host announces none: maximum falls back to the plug-in's default, and a
// nominal of 0 means unknown.
struct BlockSizes
{
    int maximum = Lv2Plugin::defaultMaximumBlockSize;
    int nominal = 0;
};

// The block lengths a host announces through the options feature, where it does.
BlockSizes blockSizesFrom (const LV2_Feature* const* features)
{
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;

    // A null feature array is accepted; the scan stops at the null entry that ends the list.
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*> ((*feature)->data);
        else if (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*> ((*feature)->data);
    }

    BlockSizes sizes;

    // Option keys are URIDs, so both the map and the options are needed; without either, the
    // defaults stand.
    if (map == nullptr || options == nullptr)
        return sizes;

    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto maximumKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);

    // The options array ends at an entry whose key is 0 and whose value is null.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        // Only 32-bit Int options are read, and values of zero or less below are ignored, so a bad
        // option keeps the default.
        if (option->type != intType || option->size != sizeof (int32_t) || option->value == nullptr)
            continue;

        const auto value = *static_cast<const int32_t*> (option->value);

        if (option->key == maximumKey && value > 0)
            sizes.maximum = value;
        else if (option->key == nominalKey && value > 0)
            sizes.nominal = value;
    }

    return sizes;
}

template <int numChannels>
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto sizes = blockSizesFrom (features);

    // An exception must not cross into the host: a plug-in that cannot be made is reported as none.
    try
    {
        // The constructor allocates one work piece per channel, so a huge announced maximum block
        // length can throw here.
        return new Lv2Plugin (numChannels, sampleRate, sizes.maximum, sizes.nominal);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

Lv2Plugin& pluginOf (LV2_Handle handle)
{
    return *static_cast<Lv2Plugin*> (handle);
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    pluginOf (handle).connectPort (port, data);
}

void activate (LV2_Handle handle)
{
    // Out of memory here leaves the plug-in unprepared, and it plays silence.
    try
    {
        pluginOf (handle).activate();
    }
    catch (const std::bad_alloc&)
    {
        // Releasing the chain after a failed prepare leaves run producing silence, not touching
        // half-made state.
        pluginOf (handle).deactivate();
    }
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    pluginOf (handle).run (numSamples);
}

void deactivate (LV2_Handle handle)
{
    pluginOf (handle).deactivate();
}

void cleanup (LV2_Handle handle)
{
    // Matches the new in instantiate; the host calls this once per handle.
    delete static_cast<Lv2Plugin*> (handle);
}

const void* extensionData (const char*)
{
    return nullptr;
}

const LV2_Descriptor descriptors[] {
    { "https://www.quellwave.com/lv2/hushling/mono", instantiate<1>, connectPort, activate, run, deactivate, cleanup, extensionData },
    { "https://www.quellwave.com/lv2/hushling/stereo", instantiate<2>, connectPort, activate, run, deactivate, cleanup, extensionData },
};
} // namespace

// Index 0 is the mono plug-in and 1 the stereo one; any higher index returns null, which ends a
// host's enumeration.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index < std::size (descriptors) ? &descriptors[index] : nullptr;
}
