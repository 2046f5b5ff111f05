#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's 1600 x 800 background, twice the window's size: black ground, the illustration on the left,
// the lettering, and the three red wells the knobs turn in. Opaque RGB, since the editor fills nothing beneath.
juce::Image drawBackground();
