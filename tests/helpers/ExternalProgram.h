#pragma once

#include <juce_core/juce_core.h>

// How an external program ended. JUCE's ChildProcess reports a program killed by a signal as exit code 0, and
// cannot change the child's environment, so tests that drive other programs use this instead.
struct ProgramRun
{
    int exitCode = -1;  // the exit status when the program exited, else -1
    int signal = 0;     // the signal that ended it, else 0
    bool timedOut = false;
    juce::String output; // standard output and standard error together

    bool succeeded() const { return exitCode == 0; }
    juce::String describe() const;
};

// Runs `command` (the program is looked up in PATH) with the test's environment changed by `environment`:
// "NAME=VALUE" sets a variable, a bare "NAME" removes it. Output goes to `outputFile` and is read back; the
// program is killed after `timeoutSeconds`.
ProgramRun runProgram (const juce::StringArray& command,
                       const juce::StringArray& environment,
                       const juce::File& outputFile,
                       int timeoutSeconds);

// A program started as runProgram starts it, for tests that act on it while it runs. POSIX only: it is there to
// send signals.
class RunningProgram
{
public:
    RunningProgram (const juce::StringArray& command, const juce::StringArray& environment, const juce::File& outputFile);
    ~RunningProgram(); // kills the program if it still runs

    bool hasStarted() const noexcept { return process > 0; }
    void sendSignal (int signal);

    // Waits for the program to end, killing it after `timeoutSeconds`, and reads its output back.
    ProgramRun finish (int timeoutSeconds);

private:
    int process = 0;
    juce::File outputFile;
    juce::String startFailure;
};
