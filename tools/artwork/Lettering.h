#pragma once

#include <juce_graphics/juce_graphics.h>

// Capitals set as glyph outlines and fitted into a box, so that the lettering lands exactly where the editor's
// controls expect it, whatever the font's own metrics are.
juce::Path fittedLettering (const juce::String& text,
                            const juce::String& fontStyle,
                            float letterSpacing,
                            juce::Rectangle<float> box,
                            juce::RectanglePlacement placement);
