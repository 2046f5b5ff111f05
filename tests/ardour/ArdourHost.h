#pragma once

#include "ExternalProgram.h"

#include <functional>

// Ardour 7 run headless through its command-line programs, as on a machine without a display, in a scratch home
// whose ~/.vst3 and ~/.lv2 hold only links to the VST3 and the LV2 bundle this build made, and LV2_PATH names that
// ~/.lv2 alone. What Ardour then finds does not depend on what is installed.
class ArdourHost
{
public:
    // Makes the scratch home in `folder` and has Ardour's VST3 scanner index the bundle there (LV2 needs no scan).
    explicit ArdourHost (const juce::File& folder);

    juce::File linkedBundle() const { return home.getChildFile (".vst3").getChildFile (bundleName); }

    // Ardour 7.3 sometimes crashes in its own tear-down once a run's work is done: an export while it tears down
    // its export graph (in its limiter), with or without plug-ins in the session, and a session script while it
    // closes a session with latency-compensated tracks (freeing a delay line). Such a run is repeated a few times.
    // Any other failure, and that crash in every attempt, is returned as it is.
    static constexpr int attempts = 5;

    // ardour7-lua running `script` with `arguments`; a repeat first removes `madeFolder`, where the script makes a
    // session. The scripts print "session saved" before they close the session.
    ProgramRun runScript (const juce::File& script, const juce::StringArray& arguments, const juce::File& madeFolder = {});

    // ardour7-export writing the session range of `snapshot`, `samples` long, through the master bus (`channels`)
    // into a 32-bit float WAV file.
    ProgramRun exportSession (const juce::File& sessionFolder, const juce::String& snapshot, const juce::File& output,
                              int channels, juce::int64 samples);

    // Runs that Ardour's tear-down crash made us repeat, over the life of this host.
    int repeatedRuns() const { return repeats; }

    // The output of every run whose result was used, named after the run.
    const std::vector<std::pair<juce::String, ProgramRun>>& runs() const { return usedRuns; }

    // What the scanner reported on the bundle.
    ProgramRun scan;

private:
    ProgramRun run (const juce::String& name, const juce::StringArray& command);
    ProgramRun runRepeatingTearDownCrashes (const juce::String& name,
                                           const juce::StringArray& command,
                                           const std::function<void()>& beforeEachAttempt,
                                           const std::function<bool (const ProgramRun&)>& crashedInTearDown);
    juce::File lv2Folder() const { return home.getChildFile (".lv2"); }
    juce::File linkedLv2Bundle() const { return lv2Folder().getChildFile (lv2BundleName); }

    static constexpr const char* bundleName = "Hushling Noise Suppressor.vst3";
    static constexpr const char* lv2BundleName = "Hushling Noise Suppressor.lv2";
    static constexpr int timeoutSeconds = 180;

    juce::File folder, home;
    int repeats = 0, runCount = 0;
    std::vector<std::pair<juce::String, ProgramRun>> usedRuns;
};

// True when an export ended the way Ardour 7.3's export clean-up sometimes does: aborted on a glibc heap check, or
// faulted (freeing its export limiter) with all `audioBytes` of the audio in `output`, the file's header not yet
// finished. A plug-in that crashes while the export runs leaves less audio.
bool isArdourExportCleanUpCrash (const ProgramRun& run, const juce::File& output, juce::int64 audioBytes);

// True when a session script aborted on a glibc heap check, or faulted, after it saved the session.
bool isArdourSessionCloseCrash (const ProgramRun& run);
