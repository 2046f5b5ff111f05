#pragma once

#include "ExternalProgram.h"

// The built command-line tools, run as a user runs them with the bundle this build made. `environment` changes the
// tool's environment as runProgram does ("NAME=VALUE" sets, a bare "NAME" removes).

// The command line that runs hushling-render with the given arguments.
juce::StringArray rendererCommand (const juce::StringArray& args);

// hushling-render with the given arguments, killed after `timeoutSeconds`.
ProgramRun runRenderer (const juce::StringArray& args, const juce::StringArray& environment = {}, int timeoutSeconds = 120);

// hushling-inspect on the built bundle.
ProgramRun runInspector (const juce::StringArray& environment = {});
