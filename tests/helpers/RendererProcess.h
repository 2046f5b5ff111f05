#pragma once

#include "ExternalProgram.h"

// The built command-line tools, run as a user runs them with the bundle this build made. `environment` changes the
// tool's environment as runProgram does ("NAME=VALUE" sets, a bare "NAME" removes).

// hushling-render with the given arguments.
ProgramRun runRenderer (const juce::StringArray& args, const juce::StringArray& environment = {});

// hushling-inspect on the built bundle.
ProgramRun runInspector (const juce::StringArray& environment = {});
