#pragma once

#include <juce_core/juce_core.h>

// Runs the built hushling-render as a user would, with the bundle this build made.
struct RendererRun
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

RendererRun runRenderer (const juce::StringArray& args);
