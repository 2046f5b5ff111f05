#pragma once

#include <juce_core/juce_core.h>

// Runs the built command-line tools as a user would, with the bundle this build made.
struct RendererRun
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

// hushling-render with the given arguments.
RendererRun runRenderer (const juce::StringArray& args);

// hushling-inspect on the built bundle.
RendererRun runInspector();
