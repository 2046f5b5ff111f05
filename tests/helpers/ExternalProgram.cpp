/*
 * Starts an external program with posix_spawnp, its standard input read from /dev/null and its
 * standard output and standard error written together to one file, in an environment made from the
 * current one with the requested changes. A RunningProgram holds the child's pid from construction
 * until finish() or the destructor reaps it. finish() polls waitpid every 50 ms until the program
 * ends or the deadline passes, then reads the file back into a ProgramRun. runProgram constructs
 * and finishes in one step. A failed start leaves the pid at 0, so sendSignal and the destructor
 * do nothing and finish() returns only the start failure.
 */
#include "ExternalProgram.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>

extern char** environ;

// A timeout is reported before a signal, and a signal before an exit code; strsignal adds the
// signal's name.
juce::String ProgramRun::describe() const
{
    if (timedOut)
        return "timed out";

    if (signal != 0)
        return "killed by signal " + juce::String (signal) + " (" + juce::String (strsignal (signal)) + ")";

    return "exit code " + juce::String (exitCode);
}

namespace
{
// A current variable is dropped when any change carries its name, meaning the text before the
// first "=" (a bare "NAME" is all name). Only changes that hold an "=" are then appended. For
// example, with A=1 and B=2 set, the changes "B=3" and "A" give just B=3.
std::vector<std::string> environmentWith (const juce::StringArray& changes)
{
    std::vector<std::string> variables;

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const auto entry = juce::String::fromUTF8 (*variable);
        const auto name = entry.upToFirstOccurrenceOf ("=", false, false);
        const auto changed = std::any_of (changes.begin(), changes.end(), [&name] (const juce::String& change)
                                          { return change.upToFirstOccurrenceOf ("=", false, false) == name; });
        if (! changed)
            variables.push_back (entry.toStdString());
    }

    for (const auto& change : changes)
        if (change.contains ("="))
            variables.push_back (change.toStdString());

    return variables;
}

// The pointers point into the strings' own buffers, so `strings` must outlive them and stay
// unchanged. The closing nullptr ends the list, as argv and envp require.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

RunningProgram::RunningProgram (const juce::StringArray& command,
                                const juce::StringArray& environment,
                                const juce::File& output)
    : outputFile (output)
{
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());

    // The argument and variable strings must live until posix_spawnp returns, because argv and
    // envp point into them.
    auto variables = environmentWith (environment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Order matters here: standard output is opened on the file first, and dup2 then copies it
    // onto standard error, so both share one file offset and interleave. The file is created with
    // mode 0644 or truncated on each start.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t child = 0;
    // posix_spawnp looks argv[0] up in PATH. It returns an error number instead of setting errno,
    // which is why strerror takes `spawned`.
    const auto spawned = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    // On failure `process` stays 0, which every other method reads as "not running".
    if (spawned != 0)
        startFailure = "could not start " + command[0] + ": " + juce::String (strerror (spawned));
    else
        process = child;
}

RunningProgram::~RunningProgram()
{
    // A positive pid means the child has not been reaped yet. It is killed and then waited for, so
    // it does not linger as a zombie.
    if (process > 0)
    {
        kill (process, SIGKILL);
        waitpid (process, nullptr, 0);
    }
}

void RunningProgram::sendSignal (int signal)
{
    if (process > 0)
        kill (process, signal);
}

ProgramRun RunningProgram::finish (int timeoutSeconds)
{
    ProgramRun run;

    // The program never started, so there is nothing to wait for and no output file worth reading.
    if (process <= 0)
    {
        run.output = startFailure;
        return run;
    }

    // With a timeout of 0 the deadline is now, but the loop below still polls once before killing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeoutSeconds);
    int status = 0;

    // With WNOHANG, waitpid returns 0 while the child is still running.
    while (waitpid (process, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (process, SIGKILL);
            // The kill is reaped here. Because timedOut is set, the SIGKILL in `status` is not
            // reported, and exitCode and signal keep their defaults.
            waitpid (process, &status, 0);
            run.timedOut = true;
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    // Marking the child as reaped keeps the destructor and sendSignal from acting on a pid the
    // system may have reused.
    process = 0;

    if (! run.timedOut)
    {
        if (WIFEXITED (status))
            run.exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            run.signal = WTERMSIG (status);
    }

    // The output is read even after a timeout, so it holds whatever the program wrote before it
    // was killed.
    run.output = outputFile.loadFileAsString();
    return run;
}

ProgramRun runProgram (const juce::StringArray& command,
                       const juce::StringArray& environment,
                       const juce::File& outputFile,
                       int timeoutSeconds)
{
    // The destructor of the temporary runs after finish() and does nothing, since finish() has set
    // the pid to 0.
    return RunningProgram (command, environment, outputFile).finish (timeoutSeconds);
}
