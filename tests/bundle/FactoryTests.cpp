// The VST3 module's factory read directly through the SDK's interfaces, as a host's scanner reads it.

#include "HostedBundle.h"
#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

namespace
{
using namespace Steinberg;

std::array<uint8_t, 16> classID (uint32_t first, uint32_t second, const char* manufacturer, const char* plugin)
{
    std::array<uint8_t, 16> bytes {};
    const uint32_t words[] { first, second, (uint32_t) juce::ByteOrder::bigEndianInt (manufacturer),
                             (uint32_t) juce::ByteOrder::bigEndianInt (plugin) };

    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            bytes[w * 4 + b] = (uint8_t) (words[w] >> (24 - 8 * b));

    return bytes;
}

std::array<uint8_t, 16> bytesOf (const TUID id)
{
    std::array<uint8_t, 16> bytes {};
    std::memcpy (bytes.data(), id, 16);
    return bytes;
}
} // namespace

TEST (Factory, ReportsTheVendorAndTheProductClasses)
{
    Vst3Module module (builtBundle());
    ASSERT_NE (module.factory(), nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory()->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quellwave");
    EXPECT_STREQ (info.url, "https://www.quellwave.com");
    EXPECT_STREQ (info.email, "support@quellwave.com");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    const TUID factory2ID = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (module.factory()->queryInterface (factory2ID, reinterpret_cast<void**> (&factory2)), kResultOk);

    struct Expected { const char* category; std::array<uint8_t, 16> id; const char* subCategories; };
    const Expected expected[] {
        { "Audio Module Class", classID (0xABCDEF01, 0x9182FAEB, "Qwav", "Hlng"), "Fx" },
        { "Component Controller Class", classID (0xABCDEF01, 0x1234ABCD, "Qwav", "Hlng"), "Fx" },
    };

    ASSERT_GE (factory2->countClasses(), 2);

    for (int32 index = 0; index < 2; ++index)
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
        EXPECT_TRUE (juce::String (classInfo.sdkVersion).startsWith ("VST 3.7"));
    }

    factory2->release();
}
