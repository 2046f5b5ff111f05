// The VST3 module's factory read directly through the SDK's interfaces, as a host's scanner reads it.

#include "HostedBundle.h"
#include "IPluginCompatibility.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

namespace
{
using namespace Steinberg;

constexpr auto audioModuleCategory = "Audio Module Class";
constexpr auto compatibilityCategory = "Plugin Compatibility Class";

// The interface ID as pluginterfaces/base/iplugincompatibility.h of the VST3 SDK (3.7.5 on) declares it, written out
// here so that a wrong ID in our own declaration shows.
const TUID pluginCompatibilityID = INLINE_UID (0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);

std::array<uint8_t, 16> bytesOf (const TUID id)
{
    std::array<uint8_t, 16> bytes {};
    std::memcpy (bytes.data(), id, 16);
    return bytes;
}

// A class ID from its four 32-bit words, in the memory layout of the platform's VST3 SDK: each word most significant
// byte first, except on Windows, where the first two words take a COM GUID's little-endian fields. Hosts print and
// store the same ID on both.
std::array<uint8_t, 16> classID (uint32_t first, uint32_t second, const char* manufacturer, const char* plugin)
{
    const auto third = (uint32_t) juce::ByteOrder::bigEndianInt (manufacturer);
    const auto fourth = (uint32_t) juce::ByteOrder::bigEndianInt (plugin);
    const TUID id = INLINE_UID (first, second, third, fourth);
    return bytesOf (id);
}

template <typename Interface>
Interface* query (FUnknown& object, const TUID iid)
{
    void* result = nullptr;
    return object.queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

// The class of the given category, as a host finds it by walking the factory.
std::optional<PClassInfo> findClass (IPluginFactory& factory, const char* category)
{
    for (int32 index = 0; index < factory.countClasses(); ++index)
        if (PClassInfo info; factory.getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, category) == 0)
            return info;

    return {};
}

// What the VST3 SDK's module-info reader makes of a compatibility answer: an array of entries, each an object whose
// "New" is a class ID string and whose "Old" is a non-empty array of class ID strings. Returns the SDK's complaint for
// the first entry that breaks a rule (Steinberg's validator fails the plug-in on it), or an empty string.
juce::String compatibilityComplaint (const juce::String& text)
{
    juce::var json;
    if (! juce::JSON::parse (text, json).wasOk() || ! json.isArray())
        return "Expect Array here";

    const auto isClassID = [] (const juce::var& id)
    {
        return id.isString() && id.toString().length() == 32 && id.toString().containsOnly ("0123456789ABCDEFabcdef");
    };

    for (const auto& entry : *json.getArray())
    {
        if (! entry.isObject())
            return "Expect Object here";
        if (! isClassID (entry["New"]))
            return "Expect New CID here";
        if (! entry["Old"].isArray() || entry["Old"].size() == 0)
            return "Expect Old CID here";
        for (const auto& old : *entry["Old"].getArray())
            if (! isClassID (old))
                return "Expect string here";
    }

    return {};
}

// Collects what a plug-in writes, as a host's memory stream does.
struct WrittenBytes : public IBStream
{
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        bytes.append (buffer, (size_t) numBytes);

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API read (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek (int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell (int64*) override { return kNotImplemented; }
    tresult PLUGIN_API queryInterface (const TUID, void** object) override { *object = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    juce::MemoryBlock bytes;
};
} // namespace

TEST (Factory, ReportsTheVendorAndThreeClasses)
{
    Vst3Module module (builtBundle());
    ASSERT_NE (module.factory(), nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory()->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quellwave");
    EXPECT_STREQ (info.url, "https://www.quellwave.com");
    EXPECT_STREQ (info.email, "support@quellwave.com");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    auto* factory2 = query<IPluginFactory2> (*module.factory(), IPluginFactory2_iid);
    auto* factory3 = query<IPluginFactory3> (*module.factory(), IPluginFactory3_iid);
    ASSERT_TRUE (factory2 != nullptr && factory3 != nullptr);

    struct Expected { const char* category; std::array<uint8_t, 16> id; const char* subCategories; };
    const Expected expected[] {
        { audioModuleCategory, classID (0xABCDEF01, 0x9182FAEB, "Qwav", "Hlng"), "Fx" },
        { "Component Controller Class", classID (0xABCDEF01, 0x1234ABCD, "Qwav", "Hlng"), "Fx" },
        { compatibilityCategory, classID (0xABCDEF01, 0xC0DEF00D, "Qwav", "Hlng"), "" },
    };

    ASSERT_EQ (factory2->countClasses(), 3);

    for (int32 index = 0; index < 3; ++index)
    {
        PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (index, &classInfo), kResultOk);
        SCOPED_TRACE (classInfo.category);

        EXPECT_STREQ (classInfo.category, expected[index].category);
        EXPECT_EQ (bytesOf (classInfo.cid), expected[index].id);
        EXPECT_EQ (classInfo.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (classInfo.name, "Hushling Noise Suppressor");
        EXPECT_STREQ (classInfo.vendor, "Quellwave");
        EXPECT_STREQ (classInfo.version, "1.3.0");
        EXPECT_STREQ (classInfo.subCategories, expected[index].subCategories);
        EXPECT_EQ (classInfo.classFlags, 0u);
        EXPECT_STREQ (classInfo.sdkVersion, "VST 3.7.12");

        // Hosts that read the factory through IPluginFactory3 see the same class in UTF-16.
        PClassInfoW unicodeInfo;
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &unicodeInfo), kResultOk);
        EXPECT_EQ (bytesOf (unicodeInfo.cid), expected[index].id);
        EXPECT_STREQ (unicodeInfo.category, expected[index].category);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) unicodeInfo.sdkVersion)),
                   "VST 3.7.12");
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) unicodeInfo.name)),
                   "Hushling Noise Suppressor");
    }

    factory3->release();
    factory2->release();
}

TEST (Factory, CompatibilityClassReplacesNoOlderClass)
{
    Vst3Module module (builtBundle());
    ASSERT_NE (module.factory(), nullptr);

    const auto compatibility = findClass (*module.factory(), compatibilityCategory);
    ASSERT_TRUE (compatibility.has_value());

    void* object = nullptr;
    ASSERT_EQ (module.factory()->createInstance (compatibility->cid, pluginCompatibilityID, &object), kResultOk);
    auto* answer = static_cast<IPluginCompatibility*> (object);

    // Asked twice, as a host's scanner and later the host itself may ask: each answer is whole and the same.
    WrittenBytes first, second;
    ASSERT_EQ (answer->getCompatibilityJSON (&first), kResultTrue);
    ASSERT_EQ (answer->getCompatibilityJSON (&second), kResultTrue);
    EXPECT_EQ (first.bytes, second.bytes);
    EXPECT_EQ (answer->getCompatibilityJSON (nullptr), kInvalidArgument);

    // No entry: an entry would have to name an older class, and our audio module replaces none.
    const auto text = first.bytes.toString();
    EXPECT_EQ (text, "[]");
    EXPECT_EQ (compatibilityComplaint (text), "");

    // Only the compatibility interface and FUnknown are offered; a component's interface is not.
    void* other = nullptr;
    EXPECT_EQ (answer->queryInterface (IPluginFactory2_iid, &other), kNoInterface);
    EXPECT_EQ (other, nullptr);
    EXPECT_EQ (answer->release(), 0u);
}

// The SDK's rules as the test above applies them: the answer this product gave before, an entry with an empty "Old",
// is what Steinberg's validator refused.
TEST (Factory, CompatibilityAnswersAreReadAsTheSdkReadsThem)
{
    const juce::String ours = "ABCDEF019182FAEB51776176486C6E67", older = "0123456789ABCDEF0123456789ABCDEF";
    const struct
    {
        juce::String json, complaint;
    } cases[] = {
        { "[]", "" },
        { "[{\"New\": \"" + ours + "\", \"Old\": [\"" + older + "\"]}]", "" },
        { "[{\"New\": \"" + ours + "\", \"Old\": []}]", "Expect Old CID here" },
        { "[{\"Old\": [\"" + older + "\"]}]", "Expect New CID here" },
        { "{}", "Expect Array here" },
    };

    for (const auto& answer : cases)
        EXPECT_EQ (compatibilityComplaint (answer.json), answer.complaint) << answer.json;
}
