#include "RendererProcess.h"

#include "BuiltBundle.h"
#include "BuiltTools.h"

namespace
{
ProgramRun runTool (const juce::StringArray& command, const juce::StringArray& environment)
{
    const juce::TemporaryFile output;
    return runProgram (command, environment, output.getFile(), 120);
}
} // namespace

ProgramRun runRenderer (const juce::StringArray& args, const juce::StringArray& environment)
{
    juce::StringArray command { juce::CharPointer_UTF8 (builtRendererPath) };

    // First, so that a test's own --bundle wins and a trailing option of its own still lacks its value.
    command.addArray ({ "--bundle", juce::CharPointer_UTF8 (builtBundlePath) });
    command.addArray (args);
    return runTool (command, environment);
}

ProgramRun runInspector (const juce::StringArray& environment)
{
    return runTool ({ juce::CharPointer_UTF8 (builtInspectorPath), juce::CharPointer_UTF8 (builtBundlePath) },
                    environment);
}
