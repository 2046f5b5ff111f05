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

    // Under Wine the last of a program's output can reach its pipe after the program is seen to have ended, which
    // ends the read above early: what comes later is read until the pipe stays quiet.
    for (int quietReads = 0; quietReads < 20;)
    {
        const auto more = process.readAllProcessOutput();
        run.output += more;
        quietReads = more.isEmpty() ? quietReads + 1 : 0;
        if (more.isEmpty())
            juce::Thread::sleep (5);
    }

    run.exitCode = (int) process.getExitCode();
    return run;
}
