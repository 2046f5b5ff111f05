// The controls under the mouse and keyboard: what a user's gesture does to the parameters the host sees.

#include "EditorHarness.h"

using namespace editor_harness;

namespace
{
// Counts the gestures the host is told about, as a host's automation recorder would see them.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // The recorder adds itself as a listener on construction and removes itself on destruction, so
    // it must not outlive the parameter; each test keeps it on the stack for this reason.
    explicit GestureRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    // Every gesture begin increments `begun` and every end increments `ended`, so a single
    // press-drag-release should leave both at 1.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

    juce::AudioProcessorParameter& parameter;
    int begun = 0, ended = 0;
};
} // namespace

// Members initialise in declaration order: the editor opens first, the mouse drives that editor's
// window, and `parameter` is looked up through `knob`, so `knob` must stay declared above it.
class KnobInteraction : public testing::TestWithParam<Knob>
{
protected:
    OpenEditor open;
    SimulatedMouse mouse { *open.editor };
    const Knob& knob = GetParam();
    juce::RangedAudioParameter& parameter = open.parameter (knob.parameterID);
};

TEST_P (KnobInteraction, DoubleClickReturnsToTheDefault)
{
    // Moving the value away from the default first makes the ASSERT prove there is something for
    // the double-click to undo.
    parameter.setValueNotifyingHost (0.1f);
    ASSERT_NE (valueBoxOf (open.componentAt<juce::Slider> (knob.centre)).getText(), knob.defaultText);

    mouse.doubleClick (knob.centre);

    EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue());
    EXPECT_EQ (valueBoxOf (open.componentAt<juce::Slider> (knob.centre)).getText(), knob.defaultText);
}

TEST_P (KnobInteraction, UpwardDragOf250PixelsCoversTheWholeRange)
{
    // The value is set before the recorder exists, so this jump to the bottom is not counted as a
    // gesture.
    parameter.setValueNotifyingHost (0.0f);
    GestureRecorder gestures (parameter);

    // The expectations imply a linear drag of 1/250 of the normalised range per pixel: 125 pixels
    // up gives about 0.5 and 250 gives 1.0, and the further 70 pixels keep it clamped at 1.0.
    mouse.press (knob.centre);
    mouse.dragTo (knob.centre.translated (0, -125));
    EXPECT_NEAR (parameter.getValue(), 0.5f, 0.01f);
    mouse.dragTo (knob.centre.translated (0, -250));
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);
    mouse.dragTo (knob.centre.translated (0, -320));
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f) << "travel beyond the range changes nothing";
    mouse.release (knob.centre.translated (0, -320));

    // However many drag steps come between them, one press and one release must bracket exactly
    // one gesture.
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
}

TEST_P (KnobInteraction, DownwardDragLowersTheValue)
{
    // Starting at the top, 50 pixels down at 1/250 per pixel gives 1.0 - 50/250 = 0.8.
    parameter.setValueNotifyingHost (1.0f);

    mouse.press (knob.centre);
    mouse.dragTo (knob.centre.translated (0, 50));
    mouse.release (knob.centre.translated (0, 50));

    EXPECT_NEAR (parameter.getValue(), 0.8f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Knobs, KnobInteraction, testing::ValuesIn (knobs()), knobName);

// One typing case: the text entered into a knob's value box, the parameter value expected
// afterwards in the parameter's own units, and the text the box shows afterwards.
struct TypedValue
{
    const char* name;
    const juce::String& parameterID;
    juce::Point<int> knobCentre;
    const char* typed;
    float expectedValue;
    const char* shownAfterwards;
};

class ValueBoxTyping : public testing::TestWithParam<TypedValue>
{
};

TEST_P (ValueBoxTyping, SetsTheParameterThroughItsOwnText)
{
    // Each case builds its own editor, so the fixture holds nothing.
    OpenEditor open;
    const auto& typing = GetParam();
    auto& box = valueBoxOf (open.componentAt<juce::Slider> (typing.knobCentre));

    // The box must open for editing on a single click, or a user could not type into it.
    ASSERT_TRUE (box.isEditableOnSingleClick());

    // The text as the box hands it over when the user presses return. Its text field needs keyboard focus,
    // which only a window on screen has; the hosted window test covers the window on screen.
    box.setText (typing.typed, juce::sendNotificationSync);

    // `value` reads the raw parameter value rather than the normalised one, so 33.34 means percent
    // and 250 means hertz.
    EXPECT_FLOAT_EQ (open.value (typing.parameterID), typing.expectedValue);
    EXPECT_EQ (box.getText(), typing.shownAfterwards);
}

INSTANTIATE_TEST_SUITE_P (Texts, ValueBoxTyping,
                          testing::Values (TypedValue { "BareNumberSnapsToTheStep", cleanID, { 545, 221 }, "33.337", 33.34f, "33.34 %" },
                                           TypedValue { "NumberWithSuffix", cleanID, { 545, 221 }, "33.34 %", 33.34f, "33.34 %" },
                                           TypedValue { "SpeedPercent", speedID, { 413, 271 }, "12.5 %", 12.5f, "12.50 %" },
                                           TypedValue { "FilterHertz", filterID, { 677, 271 }, "250 Hz", 250.0f, "250 Hz" },
                                           TypedValue { "FilterRoundsToWholeHertz", filterID, { 677, 271 }, "119.6", 120.0f, "120 Hz" },
                                           TypedValue { "FilterClampedToItsRange", filterID, { 677, 271 }, "1000", 500.0f, "500 Hz" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The test's parameter is a click point in window coordinates: the pill's middle and two points
// near the opposite corners of the switch's rectangle.
class MonoSwitchClick : public testing::TestWithParam<juce::Point<int>>
{
};

// The whole 35 x 35 rectangle takes clicks, the transparent strips above and below the picture included.
TEST_P (MonoSwitchClick, TogglesMonoOnEveryClick)
{
    OpenEditor open;
    SimulatedMouse mouse { *open.editor };
    // A new instance starts with mono on, so each click flips it and two clicks return it to the
    // start.
    ASSERT_EQ (open.value (monoID), 1.0f);

    mouse.click (GetParam());
    EXPECT_EQ (open.value (monoID), 0.0f);

    mouse.click (GetParam());
    EXPECT_EQ (open.value (monoID), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Points, MonoSwitchClick,
                          testing::Values (juce::Point<int> (512, 359), juce::Point<int> (496, 343), juce::Point<int> (529, 376)),
                          [] (const auto& testInfo) { return "At" + std::to_string (testInfo.param.x) + "_" + std::to_string (testInfo.param.y); });

// The click lands in the strip at y 345, above the pill's middle at y 359, where the pixel is
// read; equal red and green of 128 are the grey of the off picture.
TEST (MonoSwitchClick, ShowsThePictureOfTheNewState)
{
    OpenEditor open;
    SimulatedMouse mouse { *open.editor };

    mouse.click ({ 512, 345 });

    // No message loop runs between the click and the snapshot, so the switch must change its
    // picture within the click itself.
    const auto pixel = open.snapshot().getPixelAt (512, 359);
    EXPECT_EQ (pixel.getRed(), 128);
    EXPECT_EQ (pixel.getGreen(), 128);
}
