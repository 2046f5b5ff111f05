// Windows come and go while the plug-in lives: two instances side by side, and a window reopened while audio runs.

#include "BackgroundAudio.h"
#include "EditorHarness.h"

using namespace editor_harness;

namespace
{
const juce::Point<int> cleanCentre { 545, 221 };
} // namespace

TEST (EditorLifetime, TwoInstancesShowTheirOwnValuesSideBySide)
{
    OpenEditor first, second;
    SimulatedMouse mouse { *first.editor };

    mouse.doubleClick (cleanCentre);
    first.parameter (cleanID).setValueNotifyingHost (0.25f);

    EXPECT_EQ (valueBoxOf (first.componentAt<juce::Slider> (cleanCentre)).getText(), "25.00 %");
    EXPECT_EQ (valueBoxOf (second.componentAt<juce::Slider> (cleanCentre)).getText(), "60.00 %");
    EXPECT_EQ (second.value (cleanID), 60.0f);

    // Both set the same colours on the shared default look-and-feel: only the white dot of each knob is drawn.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (&first.editor->getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (&second.editor->getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0x00ffffff));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0x00ffffff));

    EXPECT_EQ (first.snapshot().getPixelAt (500, 359), second.snapshot().getPixelAt (500, 359)) << "both switches on";
}

TEST (EditorLifetime, ReopenedWhileAudioRunsShowsTheCurrentValues)
{
    HushlingAudioProcessor processor;
    processor.parameters.getParameter (cleanID)->setValueNotifyingHost (0.0f);
    BackgroundAudio audio (processor);

    for (int opening = 0; opening < 5; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (shown (processor.createEditor()));
        SimulatedMouse mouse { *editor };

        auto* clean = dynamic_cast<juce::Slider*> (editor->getComponentAt (cleanCentre));
        ASSERT_NE (clean, nullptr);
        EXPECT_EQ (valueBoxOf (*clean).getText(), juce::String (10 * opening) + ".00 %") << "opening " << opening;

        // Each opening moves Clean up by 10 % (25 pixels of drag) and toggles Mono, while blocks keep coming.
        mouse.press (cleanCentre);
        mouse.dragTo (cleanCentre.translated (0, -25));
        mouse.release (cleanCentre.translated (0, -25));
        mouse.click ({ 512, 359 });

        editor->createComponentSnapshot (editor->getLocalBounds());
        runMessageLoop (20);

        EXPECT_EQ (processor.parameters.getRawParameterValue (monoID)->load(), opening % 2 == 0 ? 0.0f : 1.0f);
    }

    EXPECT_GT (audio.blocksProcessed(), 0);
}
