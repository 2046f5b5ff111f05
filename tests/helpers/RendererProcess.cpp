#include "RendererProcess.h"

#include "BuiltBundle.h"
#include "BuiltTools.h"

namespace
{
RendererRun runProgram (const juce::StringArray& command)
{
    juce::ChildProcess process;
    RendererRun run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " + command[0];
        return run;
    }

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace

RendererRun runRenderer (const juce::StringArray& args)
{
    juce::StringArray command { juce::CharPointer_UTF8 (builtRendererPath) };

    // First, so that a test's own --bundle wins and a trailing option of its own still lacks its value.
    command.addArray ({ "--bundle", juce::CharPointer_UTF8 (builtBundlePath) });
    command.addArray (args);
    return runProgram (command);
}

RendererRun runInspector()
{
    return runProgram ({ juce::CharPointer_UTF8 (builtInspectorPath), juce::CharPointer_UTF8 (builtBundlePath) });
}
