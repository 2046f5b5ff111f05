#include "Lettering.h"

juce::Path fittedLettering (const juce::String& text,
                            const juce::String& fontStyle,
                            float letterSpacing,
                            juce::Rectangle<float> box,
                            juce::RectanglePlacement placement)
{
    // Set large and scaled down, so the outlines carry no hinting from a small size.
    juce::Font font ("DejaVu Sans", fontStyle, 400.0f);
    font.setExtraKerningFactor (letterSpacing);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    outline.applyTransform (placement.getTransformToFit (outline.getBounds(), box));
    return outline;
}
