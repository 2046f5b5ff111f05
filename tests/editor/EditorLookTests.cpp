// What the window shows: rendered in-process as the framework paints it, and read back pixel by pixel.

#include "EditorHarness.h"

using namespace editor_harness;

namespace
{
const juce::Colour wellRed (166, 24, 14);

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// The white dot's centre: the centroid of whatever is whiter than the red well around where it should be.
juce::Point<float> thumbDotNear (const juce::Image& window, juce::Point<float> expected)
{
    double sum = 0.0, x = 0.0, y = 0.0;

    for (int py = (int) expected.y - 14; py <= (int) expected.y + 14; ++py)
    {
        for (int px = (int) expected.x - 14; px <= (int) expected.x + 14; ++px)
        {
            const auto weight = std::max (0, window.getPixelAt (px, py).getBlue() - wellRed.getBlue());
            sum += weight;
            x += weight * (px + 0.5);
            y += weight * (py + 0.5);
        }
    }

    return sum > 0.0 ? juce::Point<float> ((float) (x / sum), (float) (y / sum)) : juce::Point<float> { -1.0f, -1.0f };
}
} // namespace

TEST (EditorLook, IsAFixedOpaqueWindowOf800By400)
{
    OpenEditor open;
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 800, 400));
    EXPECT_FALSE (open.editor->isResizable());

    const auto window = open.snapshot();
    ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 800, 400));

    // The picture covers the window; only its outermost pixels blend a little with the outside when scaled.
    int seeThrough = 0;

    for (int y = 0; y < window.getHeight(); ++y)
        for (int x = 0; x < window.getWidth(); ++x)
            seeThrough += window.getPixelAt (x, y).getAlpha() < 250;

    EXPECT_EQ (seeThrough, 0);
}

class KnobLook : public testing::TestWithParam<Knob>
{
};

TEST_P (KnobLook, TurnsOverItsRedWell)
{
    OpenEditor open;
    const auto& knob = GetParam();
    const auto window = open.snapshot();

    EXPECT_TRUE (near (window.getPixelAt (knob.centre.x, knob.centre.y), wellRed, 2))
        << window.getPixelAt (knob.centre.x, knob.centre.y).toDisplayString (false);
    EXPECT_NO_THROW (open.componentAt<juce::Slider> (knob.centre));
}

TEST_P (KnobLook, NewInstanceShowsTheDefaultInItsValueBox)
{
    OpenEditor open;
    const auto& knob = GetParam();
    EXPECT_EQ (valueBoxOf (open.componentAt<juce::Slider> (knob.centre)).getText(), knob.defaultText);
}

INSTANTIATE_TEST_SUITE_P (Knobs, KnobLook, testing::ValuesIn (knobs()), knobName);

struct ThumbDotCase
{
    const char* name;
    const juce::String& parameterID;
    float normalisedValue;
    juce::Point<float> dotCentre;
};

class ThumbDot : public testing::TestWithParam<ThumbDotCase>
{
};

// The dot circles 1.2 pi to 2.8 pi clockwise from twelve o'clock: lower left at the minimum, lower right at the maximum.
TEST_P (ThumbDot, SitsWhereTheKnobsTravelEnds)
{
    OpenEditor open;
    const auto& dot = GetParam();
    open.parameter (dot.parameterID).setValueNotifyingHost (dot.normalisedValue);
    runMessageLoop (20);

    const auto found = thumbDotNear (open.snapshot(), dot.dotCentre);
    EXPECT_NEAR (found.x, dot.dotCentre.x, 0.75f);
    EXPECT_NEAR (found.y, dot.dotCentre.y, 0.75f);
}

INSTANTIATE_TEST_SUITE_P (Ends, ThumbDot,
                          testing::Values (ThumbDotCase { "CleanMinimum", cleanID, 0.0f, { 509.1f, 270.3f } },
                                           ThumbDotCase { "CleanMaximum", cleanID, 1.0f, { 580.9f, 270.3f } },
                                           ThumbDotCase { "SpeedMinimum", speedID, 0.0f, { 403.6f, 283.9f } },
                                           ThumbDotCase { "SpeedMaximum", speedID, 1.0f, { 422.4f, 283.9f } },
                                           ThumbDotCase { "FilterMinimum", filterID, 0.0f, { 667.6f, 283.9f } },
                                           ThumbDotCase { "FilterMaximum", filterID, 1.0f, { 686.4f, 283.9f } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Pixels of the switch picture in the window: the pill's middle, between the disc's two places, and the
// transparent strip above it.
const juce::Point<int> pillMiddle { 512, 359 };
const juce::Point<int> stripAboveSwitch { 512, 346 };

TEST (MonoSwitchLook, NewInstanceShowsTheOnPicture)
{
    OpenEditor open;
    const auto window = open.snapshot();

    EXPECT_TRUE (near (window.getPixelAt (pillMiddle.x, pillMiddle.y), juce::Colour (0, 213, 79), 2));
    EXPECT_TRUE (near (window.getPixelAt (stripAboveSwitch.x, stripAboveSwitch.y), juce::Colours::black, 0));
}

TEST (MonoSwitchLook, HostAutomationFlipsThePicture)
{
    OpenEditor open;

    struct Case { bool on; juce::Colour pill; };
    const Case cases[] { { false, juce::Colour (128, 128, 128) }, { true, juce::Colour (0, 213, 79) } };

    for (const auto& c : cases)
    {
        // Automation arrives on the host's audio thread; the attachment carries it over to the message thread.
        std::thread ([&] { open.parameter (monoID).setValueNotifyingHost (c.on ? 1.0f : 0.0f); }).join();
        runMessageLoop (50);

        const auto pixel = open.snapshot().getPixelAt (pillMiddle.x, pillMiddle.y);
        EXPECT_TRUE (near (pixel, c.pill, 2)) << "mono " << c.on << ": " << pixel.toDisplayString (false);
    }
}
