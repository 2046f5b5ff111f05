#include "Background.h"

#include "Illustration.h"
#include "Lettering.h"

namespace
{
// Everything here is in picture pixels: twice the editor's window coordinates.
const juce::Colour wellRed (166, 24, 14);

struct Well
{
    juce::Point<float> centre;
    float diameter;
};

// The knobs of the editor turn around these centres; their white dots circle inside the wells.
const Well wells[] {
    { { 1089.4f, 444.8f }, 304.0f }, // Clean
    { { 825.8f, 541.8f }, 117.0f }, // Speed
    { { 1353.0f, 541.8f }, 117.0f }, // Filter
};

// Small grey marks at both ends of each knob's travel, from 1.2 pi to 2.8 pi clockwise from twelve o'clock.
void drawTravelEnds (juce::Graphics& g, const Well& well)
{
    const auto radius = well.diameter / 2.0f + (well.diameter > 200.0f ? 18.0f : 14.0f);

    g.setColour (juce::Colour (110, 110, 110));

    for (const auto angle : { 1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi })
    {
        const auto mark = well.centre.getPointOnCircumference (radius, angle);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (mark));
    }
}

struct Lettering
{
    const char* text;
    const char* fontStyle;
    float letterSpacing;
    juce::Rectangle<float> box;
    juce::RectanglePlacement placement;
};

const Lettering letterings[] {
    { "QUELLWAVE", "Bold", 0.32f, { 32.0f, 34.0f, 290.0f, 32.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid },
    { "HUSHLING", "Bold", 0.04f, { 720.0f, 58.0f, 742.0f, 94.0f }, juce::RectanglePlacement::centred },
    { "NOISE SUPPRESSOR", "Book", 0.22f, { 834.0f, 178.0f, 514.0f, 36.0f }, juce::RectanglePlacement::centred },
    { "SPEED", "Book", 0.06f, { 748.0f, 625.0f, 156.0f, 34.0f }, juce::RectanglePlacement::centred },
    { "CLEAN", "Book", 0.06f, { 1014.0f, 625.0f, 151.0f, 34.0f }, juce::RectanglePlacement::centred },
    { "FILTER", "Book", 0.06f, { 1274.0f, 626.0f, 162.0f, 33.0f }, juce::RectanglePlacement::centred },
    { "MONO", "Bold", 0.06f, { 1072.0f, 704.0f, 82.0f, 28.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid },
};

// Short red rules either side of the subtitle, in the wells' red, tie the lettering to the controls.
void drawSubtitleRules (juce::Graphics& g, juce::Rectangle<float> subtitle)
{
    constexpr float gap = 26.0f;
    constexpr float length = 56.0f;
    const auto y = subtitle.getCentreY() - 2.0f;

    g.setColour (wellRed);
    g.fillRect (juce::Rectangle<float> (subtitle.getX() - gap - length, y, length, 4.0f));
    g.fillRect (juce::Rectangle<float> (subtitle.getRight() + gap, y, length, 4.0f));
}
} // namespace

juce::Image drawBackground()
{
    juce::Image image (juce::Image::RGB, 1600, 800, true);
    juce::Graphics g (image);

    g.fillAll (juce::Colours::black);
    drawIllustration (g, { 0.0f, 0.0f, 640.0f, 800.0f });

    g.setColour (juce::Colours::white);

    for (const auto& lettering : letterings)
        g.fillPath (fittedLettering (lettering.text, lettering.fontStyle, lettering.letterSpacing, lettering.box, lettering.placement));

    drawSubtitleRules (g, fittedLettering (letterings[2].text, letterings[2].fontStyle, letterings[2].letterSpacing,
                                           letterings[2].box, letterings[2].placement).getBounds());

    for (const auto& well : wells)
    {
        g.setColour (wellRed);
        g.fillEllipse (juce::Rectangle<float> (well.diameter, well.diameter).withCentre (well.centre));
        drawTravelEnds (g, well);
    }

    return image;
}
