#pragma once

#include "PluginProcessor.h"

// The plug-in's window: a fixed 800 x 400 picture with three knobs (Speed, Clean, Filter) and the Mono switch,
// each bound to its parameter, so the window keeps no state of its own.
class HushlingAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    HushlingAudioProcessorEditor (HushlingAudioProcessor& p, juce::AudioProcessorValueTreeState& vts);
    ~HushlingAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void initializeControls();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    juce::Slider cleanSlider;
    juce::Slider speedSlider;
    juce::Slider filterSlider;

    // Declared after the controls they watch, so they go first.
    std::unique_ptr<SliderAttachment> cleanAttachment;
    std::unique_ptr<SliderAttachment> speedAttachment;
    std::unique_ptr<SliderAttachment> filterAttachment;

    juce::ImageButton monoButton { juce::String() };
    std::unique_ptr<ButtonAttachment> monoAttachment;

    juce::AudioProcessorValueTreeState& valueTreeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HushlingAudioProcessorEditor)
};
