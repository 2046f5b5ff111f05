#include "ArdourHost.h"

#include "BuiltBundle.h"
#include "BuiltLv2Bundle.h"

#include <csignal>

namespace
{
// Ardour's tools live outside PATH and need its libraries; the wrapper scripts in PATH set that up for the others.
constexpr const char* ardourLibraries = "/usr/lib/ardour7";

// What the session scripts print once the session is saved, just before they close it.
constexpr const char* sessionSavedLine = "session saved";

// Aborted on a glibc heap check, or faulted.
bool crashedOnTheHeap (const ProgramRun& run)
{
    if (run.signal == SIGSEGV)
        return true;

    if (run.signal != SIGABRT)
        return false;

    // The messages glibc prints when a heap check fails, just before it aborts.
    for (const auto* message : { "double free or corruption", "free(): ", "munmap_chunk(): ", "corrupted size vs. prev_size",
                                 "corrupted double-linked list", "malloc(): ", "malloc_consolidate(): " })
        if (run.output.contains (message))
            return true;

    return false;
}
} // namespace

bool isArdourExportCleanUpCrash (const ProgramRun& run, const juce::File& output, juce::int64 audioBytes)
{
    return crashedOnTheHeap (run) && (run.signal == SIGABRT || output.getSize() >= audioBytes);
}

bool isArdourSessionCloseCrash (const ProgramRun& run)
{
    return crashedOnTheHeap (run) && run.output.contains (sessionSavedLine);
}

ArdourHost::ArdourHost (const juce::File& scratch)
    : folder (scratch), home (scratch.getChildFile ("home"))
{
    home.getChildFile (".vst3").createDirectory();
    const juce::File bundle { juce::CharPointer_UTF8 (builtBundlePath) };
    bundle.createSymbolicLink (linkedBundle(), true);
    lv2Folder().createDirectory();
    juce::File (juce::CharPointer_UTF8 (builtLv2BundlePath)).createSymbolicLink (linkedLv2Bundle(), true);

    // Ardour compares a bundle's time of change with its scan's in whole seconds and takes a scan made in the second
    // the bundle was linked for stale, so the scan waits for that second to pass.
    auto lastChange = bundle.getLastModificationTime();

    for (const auto& file : bundle.findChildFiles (juce::File::findFilesAndDirectories, true))
        lastChange = std::max (lastChange, file.getLastModificationTime());

    while (juce::Time::getCurrentTime() < lastChange + juce::RelativeTime::milliseconds (1100))
        juce::Thread::sleep (50);

    scan = run ("scan", { juce::String (ardourLibraries) + "/ardour-vst3-scanner", "-v", linkedBundle().getFullPathName() });
}

ProgramRun ArdourHost::run (const juce::String& name, const juce::StringArray& command)
{
    const auto log = folder.getChildFile (juce::String (++runCount) + "-" + name + ".log");

    // No display, as on a server or in CI; Ardour's settings and plug-in cache in the scratch home only.
    return runProgram (command,
                       { "HOME=" + home.getFullPathName(), "DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                         "XDG_DATA_HOME", "LD_LIBRARY_PATH=" + juce::String (ardourLibraries),
                         "LV2_PATH=" + lv2Folder().getFullPathName() },
                       log,
                       timeoutSeconds);
}

ProgramRun ArdourHost::runRepeatingTearDownCrashes (const juce::String& name,
                                                   const juce::StringArray& command,
                                                   const std::function<void()>& beforeEachAttempt,
                                                   const std::function<bool (const ProgramRun&)>& crashedInTearDown)
{
    ProgramRun result;

    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        beforeEachAttempt();
        result = run (name, command);

        if (! crashedInTearDown (result) || attempt == attempts)
            break;

        ++repeats;
        std::cout << name << " crashed in Ardour's tear-down after its work was done (" << result.describe()
                  << "); attempt " << attempt << " of " << attempts << ", repeating it" << std::endl;
    }

    usedRuns.emplace_back (name, result);
    return result;
}

ProgramRun ArdourHost::runScript (const juce::File& script, const juce::StringArray& arguments, const juce::File& madeFolder)
{
    juce::StringArray command { "ardour7-lua", script.getFullPathName() };
    command.addArray (arguments);

    return runRepeatingTearDownCrashes (script.getFileNameWithoutExtension(), command,
                                        [&] { if (madeFolder != juce::File()) madeFolder.deleteRecursively(); },
                                        isArdourSessionCloseCrash);
}

ProgramRun ArdourHost::exportSession (const juce::File& sessionFolder, const juce::String& snapshot, const juce::File& output,
                                      int channels, juce::int64 samples)
{
    const auto audioBytes = samples * channels * (juce::int64) sizeof (float);

    return runRepeatingTearDownCrashes ("export-" + snapshot,
                                        { "ardour7-export", "-b", "float", "-o", output.getFullPathName(),
                                          sessionFolder.getFullPathName(), snapshot },
                                        [&] { output.deleteFile(); },
                                        [&] (const ProgramRun& run) { return isArdourExportCleanUpCrash (run, output, audioBytes); });
}
