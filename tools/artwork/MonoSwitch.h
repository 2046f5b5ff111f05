#pragma once

#include <juce_graphics/juce_graphics.h>

// The Mono switch: a pill with a white disc at its left end (off, grey) or right end (on, green), transparent
// around the pill so the editor's black ground shows through.
juce::Image drawMonoSwitch (bool on);
