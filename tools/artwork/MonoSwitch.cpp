#include "MonoSwitch.h"

juce::Image drawMonoSwitch (bool on)
{
    constexpr int width = 1080;
    constexpr int height = 512;
    constexpr float pillLeft = 7.0f;
    constexpr float pillRight = 1073.0f;
    constexpr float discDiameter = 432.0f;

    // Pixel rows 0 to 511 centre on 256.0 in drawing coordinates; the disc sits 4 pixels inside the pill's end cap.
    const auto centreY = height / 2.0f;
    const auto discCentreX = on ? 813.0f : 267.0f;

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    g.setColour (on ? juce::Colour (0, 213, 79) : juce::Colour (128, 128, 128));
    g.fillRoundedRectangle ({ pillLeft, 0.0f, pillRight - pillLeft, (float) height }, height / 2.0f);

    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (discDiameter, discDiameter).withCentre ({ discCentreX, centreY }));

    return image;
}
