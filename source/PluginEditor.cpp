#include "PluginEditor.h"

#include "Parameters.h"

#include <BinaryData.h>

HushlingAudioProcessorEditor::HushlingAudioProcessorEditor (HushlingAudioProcessor& p, juce::AudioProcessorValueTreeState& vts)
    : AudioProcessorEditor (p),
      valueTreeState (vts)
{
    initializeControls();

    // Only the white thumb dot is drawn: the knob's body is the red well painted in the background.
    auto& defaultLookAndFeel = getLookAndFeel();
    defaultLookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    defaultLookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00ffffff));
    defaultLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00ffffff));

    setSize (800, 400);
}

HushlingAudioProcessorEditor::~HushlingAudioProcessorEditor() {}

void HushlingAudioProcessorEditor::initializeControls()
{
    const std::tuple<juce::Slider&, std::unique_ptr<SliderAttachment>&, const juce::String&, const char*> knobs[] {
        { cleanSlider, cleanAttachment, cleanID, " %" },
        { speedSlider, speedAttachment, speedID, " %" },
        { filterSlider, filterAttachment, filterID, " Hz" },
    };

    for (auto& [slider, attachment, parameterID, suffix] : knobs)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, slider.getTextBoxWidth(), slider.getTextBoxHeight());
        slider.setTextValueSuffix (suffix);
        addAndMakeVisible (slider);
        attachment = std::make_unique<SliderAttachment> (valueTreeState, parameterID, slider);
    }

    const auto on = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
    const auto off = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);

    // A hit-test threshold of 0 lets the transparent strips around the pill take clicks too.
    monoButton.setImages (true, true, true,
                          off, 1.0f, juce::Colour(),
                          off, 1.0f, juce::Colour(),
                          on, 1.0f, juce::Colour(),
                          0.0f);
    monoButton.setClickingTogglesState (true);
    monoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (monoButton);

    monoAttachment = std::make_unique<ButtonAttachment> (valueTreeState, monoID, monoButton);
}

void HushlingAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The image cache keeps the decoded picture, so this decodes once and then reuses it.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_0, BinaryData::temp_binary_data_0Size);

    if (! background.isValid() || g.isClipEmpty())
        return;

    g.drawImageTransformed (background,
                            juce::AffineTransform::scale ((float) getWidth() / (float) background.getWidth(),
                                                          (float) getHeight() / (float) background.getHeight()));
}

void HushlingAudioProcessorEditor::resized()
{
    // The window never changes size: these places match the wells and labels of the background picture.
    cleanSlider.setBounds (460, 126, 170, 170);
    speedSlider.setBounds (373, 221, 80, 80);
    filterSlider.setBounds (637, 221, 80, 80);
    monoButton.setBounds (495, 342, 35, 35);
}
