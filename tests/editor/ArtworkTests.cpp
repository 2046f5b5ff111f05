// The embedded pictures: what the window is drawn from, checked on the bytes the plug-in carries.

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Picture
{
    const char* name;
    const unsigned char* data;
    int size;
    int width, height;
    int pngColourType; // 2: RGB, 6: RGB with alpha
};

std::ostream& operator<< (std::ostream& out, const Picture& picture) { return out << picture.name; }

const Picture pictures[] {
    { "Background", BinaryData::temp_binary_data_0, BinaryData::temp_binary_data_0Size, 1600, 800, 2 },
    { "MonoOff", BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size, 1080, 512, 6 },
    { "MonoOn", BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size, 1080, 512, 6 },
};

juce::Image decode (const unsigned char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

const juce::Colour wellRed (166, 24, 14);
} // namespace

class EmbeddedPicture : public testing::TestWithParam<Picture>
{
};

TEST_P (EmbeddedPicture, IsAnEightBitPngOfItsSizeAndFormat)
{
    const auto& picture = GetParam();
    ASSERT_GT (picture.size, 33);

    // The PNG header: signature, then the IHDR chunk with width, height, bit depth and colour type.
    juce::MemoryInputStream header (picture.data, (size_t) picture.size, false);
    header.skipNextBytes (16);
    EXPECT_EQ (header.readIntBigEndian(), picture.width);
    EXPECT_EQ (header.readIntBigEndian(), picture.height);
    EXPECT_EQ (header.readByte(), 8) << "bit depth";
    EXPECT_EQ (header.readByte(), picture.pngColourType) << "colour type";

    const auto image = decode (picture.data, picture.size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), picture.width);
    EXPECT_EQ (image.getHeight(), picture.height);
}

INSTANTIATE_TEST_SUITE_P (Pictures, EmbeddedPicture, testing::ValuesIn (pictures),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct Well
{
    const char* name;
    juce::Point<float> knobCentre; // window coordinates; the picture has twice these
    float diameter;                // picture pixels
};

class BackgroundWell : public testing::TestWithParam<Well>
{
};

// The knob draws no body of its own: the flat red disc under it must be centred on it and big enough for the dot.
TEST_P (BackgroundWell, IsAFlatRedDiscCentredUnderItsKnob)
{
    const auto& well = GetParam();
    const auto background = decode (BinaryData::temp_binary_data_0, BinaryData::temp_binary_data_0Size);
    const auto centre = well.knobCentre * 2.0f;
    const auto reach = well.diameter * 0.6f;

    double count = 0.0, x = 0.0, y = 0.0;

    for (int py = (int) (centre.y - reach); py <= (int) (centre.y + reach); ++py)
        for (int px = (int) (centre.x - reach); px <= (int) (centre.x + reach); ++px)
            if (centre.getDistanceFrom ({ (float) px + 0.5f, (float) py + 0.5f }) < reach && background.getPixelAt (px, py) == wellRed)
            {
                ++count;
                x += px + 0.5;
                y += py + 0.5;
            }

    ASSERT_GT (count, 0.0);
    EXPECT_NEAR (x / count, centre.x, 3.0) << "within 1.5 window pixels";
    EXPECT_NEAR (y / count, centre.y, 3.0) << "within 1.5 window pixels";
    EXPECT_NEAR (2.0 * std::sqrt (count / juce::MathConstants<double>::pi), well.diameter, 2.0);
}

INSTANTIATE_TEST_SUITE_P (Wells, BackgroundWell,
                          testing::Values (Well { "Clean", { 545.0f, 221.0f }, 304.0f },
                                           Well { "Speed", { 413.0f, 271.0f }, 117.0f },
                                           Well { "Filter", { 677.0f, 271.0f }, 117.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The value boxes and the switch draw over the ground: anything painted there would show through or clash.
TEST (BackgroundGround, IsPlainBlackUnderTheValueBoxesAndAroundTheSwitch)
{
    const auto background = decode (BinaryData::temp_binary_data_0, BinaryData::temp_binary_data_0Size);

    const juce::Rectangle<int> areas[] {
        { 505, 126, 80, 20 }, // Clean value box
        { 373, 221, 80, 20 }, // Speed value box
        { 637, 221, 80, 20 }, // Filter value box
        { 495, 342, 35, 35 }, // Mono switch
    };

    for (const auto& area : areas)
    {
        int notBlack = 0;

        for (int y = area.getY() * 2; y < area.getBottom() * 2; ++y)
            for (int x = area.getX() * 2; x < area.getRight() * 2; ++x)
                notBlack += background.getPixelAt (x, y) != juce::Colours::black;

        EXPECT_EQ (notBlack, 0) << area.toString();
    }
}

struct SwitchPicture
{
    const char* name;
    const unsigned char* data;
    int size;
    juce::Colour pill;
    float discCentreX;
};

class MonoSwitchPicture : public testing::TestWithParam<SwitchPicture>
{
};

TEST_P (MonoSwitchPicture, IsAPillWithTheDiscAtItsEndAndTransparentAround)
{
    const auto& picture = GetParam();
    const auto image = decode (picture.data, picture.size);
    ASSERT_TRUE (image.isValid());

    // Outside the pill: the corners and the strips left and right of it.
    for (const auto outside : { juce::Point<int> (0, 0), { 1079, 0 }, { 0, 511 }, { 1079, 511 }, { 3, 255 }, { 1076, 255 }, { 60, 20 } })
        EXPECT_EQ (image.getPixelAt (outside.x, outside.y).getAlpha(), 0) << outside.toString();

    // The pill's far end from the disc, its middle, and its full height.
    const auto farEnd = picture.discCentreX < 540.0f ? 1000 : 80;
    for (const auto inside : { juce::Point<int> (farEnd, 255), { 540, 1 }, { 540, 510 } })
        EXPECT_EQ (image.getPixelAt (inside.x, inside.y), picture.pill) << inside.toString();

    double count = 0.0, x = 0.0, y = 0.0;

    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
            if (image.getPixelAt (px, py) == juce::Colours::white)
            {
                ++count;
                x += px;
                y += py;
            }

    ASSERT_GT (count, 0.0);
    EXPECT_NEAR (x / count, picture.discCentreX, 0.5);
    EXPECT_NEAR (y / count, 255.5, 0.5);
    EXPECT_NEAR (2.0 * std::sqrt (count / juce::MathConstants<double>::pi), 432.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P (States, MonoSwitchPicture,
                          testing::Values (SwitchPicture { "Off", BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size, { 128, 128, 128 }, 266.5f },
                                           SwitchPicture { "On", BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size, { 0, 213, 79 }, 812.5f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
