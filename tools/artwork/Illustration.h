#pragma once

#include <juce_graphics/juce_graphics.h>

// A microphone lit in red from the controls' side, its sound waves thinning out into silence. Drawn inside
// `area`, fading to the black ground at its right edge.
void drawIllustration (juce::Graphics& g, juce::Rectangle<float> area);
