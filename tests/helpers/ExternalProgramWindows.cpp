#include "ExternalProgram.h"

// Windows has no signals: JUCE's ChildProcess reports how a program ended in full. Nor can it change a child's
// environment, which no test that runs on Windows asks for.
juce::String ProgramRun::describe() const
{
    return timedOut ? juce::String ("timed out") : "exit code " + juce::String (exitCode);
}

ProgramRun runProgram (const juce::StringArray& command,
                       const juce::StringArray& environment,
                       const juce::File& outputFile,
                       int timeoutSeconds)
{
    jassert (environment.isEmpty());
    juce::ignoreUnused (environment, outputFile);

    ProgramRun run;
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " + command[0];
        return run;
    }

    run.output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (timeoutSeconds * 1000))
    {
        process.kill();
        run.timedOut = true;
        return run;
    }

    run.exitCode = (int) process.getExitCode();
    return run;
}
