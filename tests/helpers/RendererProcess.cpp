#include "RendererProcess.h"

#include "BuiltBundle.h"
#include "BuiltTools.h"

namespace
{
ProgramRun runTool (const juce::StringArray& command, const juce::StringArray& environment, int timeoutSeconds)
{
    const juce::TemporaryFile output;
    return runProgram (command, environment, output.getFile(), timeoutSeconds);
}
} // namespace

juce::StringArray rendererCommand (const juce::StringArray& args)
{
    juce::StringArray command { juce::CharPointer_UTF8 (builtRendererPath) };

    // First, so that a test's own --bundle wins and a trailing option of its own still lacks its value.
    command.addArray ({ "--bundle", juce::CharPointer_UTF8 (builtBundlePath) });
    command.addArray (args);
    return command;
}

ProgramRun runRenderer (const juce::StringArray& args, const juce::StringArray& environment, int timeoutSeconds)
{
    return runTool (rendererCommand (args), environment, timeoutSeconds);
}

ProgramRun runInspector (const juce::StringArray& environment)
{
    return runTool ({ juce::CharPointer_UTF8 (builtInspectorPath), juce::CharPointer_UTF8 (builtBundlePath) },
                    environment, 120);
}
