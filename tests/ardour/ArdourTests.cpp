// Ardour 7 itself, headless, with the bundles this build made: a session with a mono and a stereo track for each
// plug-in format, VST3 and LV2 (strict I/O, the plug-in on every track), is made by ardour7-lua, given noisy speech,
// exported by ardour7-export, reopened in a fresh Ardour and exported again with Ardour's bypass on. The whole run
// is made once and shared by the tests below.

#include "ArdourHost.h"
#include "ArdourTestFiles.h"
#include "Lv2Host.h"
#include "Recordings.h"
#include "SessionAudio.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
constexpr double sampleRate = 48000.0;
const juce::String sessionName = "hushling", bypassedSnapshot = "bypassed";

// A track of the session and the plug-in on it: Ardour finds a VST3 by its name, an LV2 by its URI.
struct SessionTrack
{
    juce::String name;
    int channels;
    juce::String format; // Ardour's name for the plug-in type
    juce::String plugin;

    bool isLv2() const { return format == "LV2"; }
};

// The master bus carries the tracks' channels in this order, so that the export holds each one apart.
const std::vector<SessionTrack> tracks { { "Voice", 1, "VST3", "Hushling Noise Suppressor" },
                                         { "Room", 2, "VST3", "Hushling Noise Suppressor" },
                                         { "Voice LV2", 1, "LV2", Lv2Uris::mono },
                                         { "Room LV2", 2, "LV2", Lv2Uris::stereo } };

int firstExportChannelOf (const SessionTrack& track)
{
    int channel = 0;
    for (const auto& before : tracks)
    {
        if (before.name == track.name)
            break;
        channel += before.channels;
    }
    return channel;
}

const int exportChannels = std::accumulate (tracks.begin(), tracks.end(), 0, [] (int sum, const SessionTrack& track)
                                            { return sum + track.channels; });

// The noisy input of a track's channel: the mono tracks play one, the stereo tracks another two, so that both
// formats process the same audio. (How far Clean 80 lowers the speech depends on where RNNoise's 10 ms frames fall
// in it, which moves with the blocks Ardour runs before an export; on this input it stays within a dB.)
enum InputChannel { monoInput, stereoLeftInput, stereoRightInput, inputChannels };

int inputChannelOf (const SessionTrack& track, int channel)
{
    return track.channels == 1 ? monoInput : stereoLeftInput + channel;
}

// The controls in their own units, by the names Ardour lists: the defaults, which the stereo tracks keep, and what
// the mono tracks' instances are set to.
const std::map<juce::String, double> defaultControls { { "Clean", 60.0 }, { "Speed", 100.0 }, { "Filter", 120.0 }, { "Mono", 1.0 } };
const std::map<juce::String, double> voiceSettings { { "Clean", 80.0 }, { "Filter", 200.0 } };

std::map<juce::String, double> controlsOf (const SessionTrack& track)
{
    auto controls = defaultControls;
    if (track.channels == 1)
        for (const auto& [control, value] : voiceSettings)
            controls[control] = value;
    return controls;
}

// A control's value as Ardour holds it: an LV2's in its own unit, a VST3's normalised, where Clean and Speed run
// linearly over 0 to 100 % and Filter over 20 to 500 Hz.
double ardourValueOf (const SessionTrack& track, const juce::String& control, double value)
{
    if (track.isLv2())
        return value;
    if (control == "Filter")
        return (value - 20.0) / 480.0;
    if (control == "Clean" || control == "Speed")
        return value / 100.0;
    return value;
}

// What CreateSession.lua takes for a track: "Clean=0.8,Filter=0.375" as Ardour holds the values, or nothing.
juce::String settingsArgumentFor (const SessionTrack& track)
{
    juce::StringArray settings;
    if (track.channels == 1)
        for (const auto& [control, value] : voiceSettings)
            settings.add (control + "=" + juce::String (ardourValueOf (track, control, value)));
    return settings.joinIntoString (",");
}

// A track's channel by name, for files and test properties: "VoiceLV2", "RoomLeft".
juce::String channelNameOf (const SessionTrack& track, int channel)
{
    const juce::String side = track.channels == 1 ? "" : (channel == 0 ? "Left" : "Right");
    return track.name.removeCharacters (" ") + side;
}

juce::File ardourFile (const char* name)
{
    return juce::File (juce::CharPointer_UTF8 (ardourTestFolder)).getChildFile (name);
}

double secondsSince (juce::uint32 start)
{
    return (juce::Time::getMillisecondCounter() - start) / 1000.0;
}

// Every "parameter" line a session script printed, as "TRACK/NAME" and the value's text.
std::map<juce::String, juce::String> parametersIn (const juce::String& output)
{
    std::map<juce::String, juce::String> parameters;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields.size() == 4 && fields[0] == "parameter")
            parameters[fields[1] + "/" + fields[2]] = fields[3];
    }
    return parameters;
}

juce::String linesStartingWith (const juce::String& output, const juce::String& start)
{
    juce::StringArray found;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (start))
            found.add (line);
    return found.joinIntoString ("\n");
}

// The plug-in insert on `track` in a saved session, or nullptr.
const juce::XmlElement* pluginIn (const juce::XmlElement& session, const SessionTrack& track)
{
    auto* routes = session.getChildByName ("Routes");
    auto* route = routes != nullptr ? routes->getChildByAttribute ("name", track.name) : nullptr;
    return route != nullptr ? route->getChildByAttribute ("type", track.format.toLowerCase()) : nullptr;
}

// The value Ardour saved for the plug-in's control `name` on `track`.
juce::String savedControl (const juce::File& sessionFile, const SessionTrack& track, const juce::String& name)
{
    const auto session = juce::parseXML (sessionFile);
    const auto* processor = session != nullptr ? pluginIn (*session, track) : nullptr;
    const auto* control = processor != nullptr ? processor->getChildByAttribute ("name", name) : nullptr;
    return control != nullptr ? control->getStringAttribute ("value") : juce::String ("(none)");
}

// What the plug-in on `track` keeps in a session file, by control ID. Ardour keeps an LV2's control ports by
// symbol, and the VST3's own state as base64 text, with the plug-in's XML inside it.
std::map<juce::String, double> savedPluginValues (const juce::File& sessionFile, const SessionTrack& track)
{
    std::map<juce::String, double> values;
    const auto session = juce::parseXML (sessionFile);
    const auto* processor = session != nullptr ? pluginIn (*session, track) : nullptr;
    auto* state = processor != nullptr ? processor->getChildByName (track.format.toLowerCase()) : nullptr;
    if (state == nullptr)
        return values;

    if (track.isLv2())
    {
        for (auto* port : state->getChildWithTagNameIterator ("Port"))
            values[port->getStringAttribute ("symbol")] = port->getDoubleAttribute ("value");
        return values;
    }

    auto* chunk = state->getChildByName ("chunk");
    if (chunk == nullptr)
        return values;

    juce::MemoryOutputStream decoded;
    juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim());
    const std::string bytes (static_cast<const char*> (decoded.getData()), decoded.getDataSize());
    const auto start = bytes.find ("<PARAMETERS>"), end = bytes.find ("</PARAMETERS>");
    if (start == std::string::npos || end == std::string::npos)
        return values;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes.data() + start, (int) (end - start) + 13));
    if (xml != nullptr)
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    return values;
}

// The lag, in samples, at which `output` best matches `reference`, searched over the loudest half second.
int delayOf (const float* reference, const float* output, int length, int maxLag)
{
    const auto loudest = (int) (std::max_element (reference, reference + length, [] (float a, float b)
                                                  { return std::abs (a) < std::abs (b); })
                                - reference);
    const auto start = juce::jmax (0, loudest - 12000), end = juce::jmin (length - maxLag, loudest + 12000);

    return bestLag (reference, output, start, end, 0, maxLag);
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return false;
    return true;
}

// Everything the tests look at, made once: Ardour's runs, the audio that went in and the two exports.
struct ArdourRun
{
    ArdourRun()
    {
        folder.createDirectory();
        ready = make();
    }

    ~ArdourRun() { folder.deleteRecursively(); }

    bool make()
    {
        const auto started = juce::Time::getMillisecondCounter();
        host = std::make_unique<ArdourHost> (folder);
        if (! host->scan.succeeded())
            return fail ("Ardour's VST3 scanner: " + host->scan.describe() + "\n" + host->scan.output);

        if (! makeInputs())
            return false;

        const auto sessionFolder = folder.getChildFile (sessionName);
        sessionFile = sessionFolder.getChildFile (sessionName + ".ardour");

        juce::StringArray arguments { sessionFolder.getFullPathName(), sessionName };
        for (const auto& track : tracks)
            arguments.addArray ({ track.name, juce::String (track.channels), track.format, track.plugin, settingsArgumentFor (track) });

        auto stageStart = juce::Time::getMillisecondCounter();
        created = host->runScript (ardourFile ("CreateSession.lua"), arguments, sessionFolder);
        if (! created.succeeded() || ! sessionFile.existsAsFile())
            return fail ("ardour7-lua CreateSession.lua: " + created.describe() + "\n" + created.output);
        stageSeconds["create"] = secondsSince (stageStart);

        const auto audioFolder = audioFolderOf (sessionFile);
        if (! audioFolder.isDirectory())
            return fail ("Ardour made no audio folder " + audioFolder.getFullPathName());

        std::vector<TrackAudio> audio;
        for (const auto& track : tracks)
        {
            audio.push_back ({ track.name, {} });
            for (int channel = 0; channel < track.channels; ++channel)
            {
                const auto file = audioFolder.getChildFile (channelNameOf (track, channel) + ".wav");
                juce::AudioBuffer<float> mono (noisy.getArrayOfWritePointers() + inputChannelOf (track, channel), 1, length);
                writeRecording (file, mono, sampleRate, 32);
                if (! file.existsAsFile())
                    return fail ("could not write " + file.getFullPathName());
                audio.back().channelFiles.add (file);
            }
        }

        const auto placed = placeAudio (sessionFile, ardourFile ("SessionAudio.xml"), audio, length, sampleRate);
        if (placed.isNotEmpty())
            return fail (placed);

        stageStart = juce::Time::getMillisecondCounter();
        if (! exportTo (sessionFolder, sessionName, processed))
            return false;
        stageSeconds["export"] = secondsSince (stageStart);

        stageStart = juce::Time::getMillisecondCounter();
        reopened = host->runScript (ardourFile ("ReopenSession.lua"),
                                    { sessionFolder.getFullPathName(), sessionName, bypassedSnapshot });
        if (! reopened.succeeded())
            return fail ("ardour7-lua ReopenSession.lua: " + reopened.describe() + "\n" + reopened.output);
        stageSeconds["reopen"] = secondsSince (stageStart);

        stageStart = juce::Time::getMillisecondCounter();
        if (! exportTo (sessionFolder, bypassedSnapshot, bypassed))
            return false;
        stageSeconds["export bypassed"] = secondsSince (stageStart);

        stageSeconds["total"] = secondsSince (started);
        return true;
    }

    // Noisy speech for the three inputs: the same sentences, each over its own noise from sox (room rumble, hiss
    // and mains hum, as in the example recording).
    bool makeInputs()
    {
        const auto spoken = spokenSentences (sampleRate);
        if (spoken.getNumSamples() == 0)
            return fail ("espeak-ng made no speech");

        const auto margin = (int) (0.5 * sampleRate);
        length = spoken.getNumSamples() + 2 * margin;
        speech.setSize (1, length);
        speech.clear();
        speech.copyFrom (0, margin, spoken, 0, 0, spoken.getNumSamples());

        const auto noiseFile = folder.getChildFile ("noise.wav");
        const auto sox = runProgram ({ "sox", "-R", "-r", juce::String (sampleRate), "-c", "9", "-n", "-b", "32", "-e",
                                       "float", noiseFile.getFullPathName(), "synth", juce::String (length) + "s",
                                       "brownnoise", "pinknoise", "sine", "50",
                                       "remix", "1v0.05,2v0.008,3v0.01", "4v0.05,5v0.008,6v0.01", "7v0.05,8v0.008,9v0.01" },
                                     {}, folder.getChildFile ("sox.log"), 60);
        if (! sox.succeeded())
            return fail ("sox made no noise: " + sox.describe() + "\n" + sox.output);

        noisy = readRecording (noiseFile).audio;
        if (noisy.getNumChannels() != inputChannels || noisy.getNumSamples() != length)
            return fail ("sox's noise has the wrong shape");

        for (int channel = 0; channel < inputChannels; ++channel)
            noisy.addFrom (channel, 0, speech, 0, 0, length);
        return true;
    }

    bool exportTo (const juce::File& sessionFolder, const juce::String& snapshot, juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.getChildFile (snapshot + ".wav");
        const auto exported = host->exportSession (sessionFolder, snapshot, file, exportChannels, length);
        if (! exported.succeeded() || ! file.existsAsFile())
            return fail ("ardour7-export " + snapshot + ": " + exported.describe() + "\n" + exported.output);

        audio = readRecording (file).audio;
        if (audio.getNumChannels() != exportChannels || audio.getNumSamples() != length)
            return fail ("ardour7-export " + snapshot + " wrote " + juce::String (audio.getNumChannels()) + " channels of "
                         + juce::String (audio.getNumSamples()) + " samples");
        return true;
    }

    bool fail (const juce::String& what)
    {
        problem = what;
        return false;
    }

    const juce::File folder = juce::File::createTempFile ("hushling-ardour");
    std::unique_ptr<ArdourHost> host;
    juce::File sessionFile;
    int length = 0;
    juce::AudioBuffer<float> speech, noisy, processed, bypassed;
    ProgramRun created, reopened;
    std::map<juce::String, double> stageSeconds;
    bool ready = false;
    juce::String problem;
};

class ArdourSession : public testing::Test
{
protected:
    // Made by the first test that runs, kept until the program ends.
    static const ArdourRun& run()
    {
        static const ArdourRun made;
        return made;
    }

    void SetUp() override
    {
        ASSERT_TRUE (run().ready) << run().problem;
    }

    void expectDenoised (const SessionTrack& track, int channel)
    {
        const auto& ardour = run();
        const auto exportChannel = firstExportChannelOf (track) + channel;
        const auto* output = ardour.processed.getReadPointer (exportChannel);
        const auto delay = delayOf (ardour.speech.getReadPointer (0), output, ardour.length, 9600);
        const auto measured = measureDenoising (ardour.speech.getReadPointer (0), ardour.noisy.getReadPointer (inputChannelOf (track, channel)),
                                                output + delay, ardour.length - delay, sampleRate);

        const auto name = channelNameOf (track, channel);
        RecordProperty ((name + "DelaySamples").toStdString(), delay);
        RecordProperty ((name + "NoiseReductionInPausesDb").toStdString(), juce::String (measured.noiseReductionInPausesDb, 1).toStdString());
        RecordProperty ((name + "SpeechLevelChangeDb").toStdString(), juce::String (measured.speechLevelChangeDb, 2).toStdString());

        ASSERT_GT (measured.pauseFrames, 100) << "the recording needs pauses of a second";
        EXPECT_GE (measured.noiseReductionInPausesDb, 20.0) << name << ": noise in the pauses is down by only "
                                                            << measured.noiseReductionInPausesDb << " dB";
        EXPECT_NEAR (measured.speechLevelChangeDb, 0.0, 3.0) << name << ": speech level changed by "
                                                             << measured.speechLevelChangeDb << " dB";
    }
};

TEST_F (ArdourSession, FindsTheBuiltBundlesAndConfiguresEveryTrackWithStrictIo)
{
    const auto& ardour = run();
    EXPECT_TRUE (ardour.host->scan.output.contains ("Found Plugin: Hushling Noise Suppressor")) << ardour.host->scan.output;

    for (const auto& track : tracks)
    {
        // The VST3 by the bundle's path, the LV2 by its URI: LV2_PATH names only the built LV2 bundle.
        const auto found = linesStartingWith (ardour.created.output, "plugin\t" + track.name + "\t");
        EXPECT_TRUE (found.contains (track.isLv2() ? "\t" + track.plugin + "\t" : "\t" + ardour.host->linkedBundle().getFullPathName()))
            << ardour.created.output;

        const auto channels = juce::String (track.channels);
        for (const auto& output : { ardour.created.output, ardour.reopened.output })
            EXPECT_TRUE (linesStartingWith (output, "configuration\t").contains (track.name + "\tstrict-io=true\tin=" + channels + "\tout=" + channels))
                << output;
    }

    for (const auto& [stage, seconds] : ardour.stageSeconds)
        RecordProperty (("seconds " + stage).toStdString(), juce::String (seconds, 1).toStdString());
    RecordProperty ("repeatedRuns", ardour.host->repeatedRuns());
    std::cout << "Ardour run: " << ardour.stageSeconds.at ("total") << " s, " << ardour.host->repeatedRuns()
              << " runs repeated for Ardour's tear-down crash" << std::endl;
}

TEST_F (ArdourSession, StereoTracksComeOutDenoised)
{
    EXPECT_TRUE (allFinite (run().processed));
    for (const auto& track : tracks)
        if (track.channels == 2)
            for (int channel = 0; channel < 2; ++channel)
                expectDenoised (track, channel);
}

// A voice on a mono track, where podcasters record it, is neither lost nor averaged with a silent second channel.
TEST_F (ArdourSession, MonoTracksComeOutDenoisedAtTheirOwnLevel)
{
    for (const auto& track : tracks)
    {
        if (track.channels == 1)
        {
            EXPECT_GT (run().processed.getMagnitude (firstExportChannelOf (track), 0, run().length), 0.1f)
                << track.name << " came out silent";
            expectDenoised (track, 0);
        }
    }
}

// The LV2 reports its delay on its latency port, and Ardour delays the other tracks and the export by it: the
// LV2's tracks come out as lilv runs the plug-in on their input in Ardour's blocks, with the reported delay taken
// off. (The VST3 reports none; its delay is recorded, not checked.)
TEST_F (ArdourSession, Lv2TracksComeOutInTimeAsArdourCompensatesTheReportedLatency)
{
    const auto& ardour = run();
    const auto blockSize = linesStartingWith (ardour.created.output, "block-size\t").fromFirstOccurrenceOf ("\t", false, false).getIntValue();
    ASSERT_GT (blockSize, 0) << ardour.created.output;
    constexpr int maxLag = 64;
    // The first sentence is enough to find the lag, and running the Debug plug-in on all of them takes a while.
    const auto compared = (int) (2.5 * sampleRate), delayRoom = 9600;
    ASSERT_GE (ardour.length, compared + delayRoom);

    for (const auto& track : tracks)
    {
        if (! track.isLv2())
            continue;

        const Lv2World world;
        Lv2Instance lv2 (world, track.plugin.toRawUTF8(), sampleRate, blockSize, blockSize, blockSize);
        for (const auto& [control, value] : controlsOf (track))
            lv2.setControl (control.toLowerCase().toRawUTF8(), (float) value);

        // Run on past what is compared by more than the delay.
        juce::AudioBuffer<float> input (track.channels, compared + delayRoom);
        for (int channel = 0; channel < track.channels; ++channel)
            input.copyFrom (channel, 0, ardour.noisy, inputChannelOf (track, channel), 0, compared + delayRoom);
        lv2.activate();
        const auto output = lv2.process (input, { blockSize });
        const auto latency = (int) lv2.latency();
        RecordProperty ((track.name.removeCharacters (" ") + "ReportedLatency").toStdString(), latency);
        ASSERT_TRUE (latency >= 0 && latency < delayRoom) << track.name << " reports " << latency << " samples";

        for (int channel = 0; channel < track.channels; ++channel)
        {
            const auto* expected = output.getReadPointer (channel, latency);
            const auto* exported = ardour.processed.getReadPointer (firstExportChannelOf (track) + channel);
            // Ardour now and then starts with a short block, after which the LV2's delay settles a few samples from
            // what it reported at that block (seen once: 16 samples, a third of a millisecond).
            EXPECT_LE (std::abs (bestLag (expected, exported, maxLag, compared - maxLag, -maxLag, maxLag)), 16)
                << channelNameOf (track, channel) << ", whose LV2 reports " << latency << " samples";
        }
    }
}

TEST_F (ArdourSession, BypassGivesBackTheInput)
{
    const auto& ardour = run();
    EXPECT_TRUE (allFinite (ardour.bypassed));

    // Ardour bypasses an LV2 without an enable port itself, through its own delay line, whose output is Ardour's
    // business: the VST3's Bypass parameter is the plug-in's.
    for (const auto& track : tracks)
    {
        if (track.isLv2())
            continue;

        for (int channel = 0; channel < track.channels; ++channel)
        {
            const auto* output = ardour.bypassed.getReadPointer (firstExportChannelOf (track) + channel);
            const auto* input = ardour.noisy.getReadPointer (inputChannelOf (track, channel));
            float largestDifference = 0.0f;
            for (int i = 0; i < ardour.length; ++i)
                largestDifference = juce::jmax (largestDifference, std::abs (output[i] - input[i]));
            EXPECT_LE (largestDifference, 1.0e-6f) << channelNameOf (track, channel);
        }
    }

    // Ardour's processor switch went to the VST3's own Bypass parameter, which the snapshot keeps.
    for (const auto& track : tracks)
        if (! track.isLv2())
            EXPECT_EQ (savedControl (ardour.sessionFile.getSiblingFile (bypassedSnapshot + ".ardour"), track, "Bypass"), "1") << track.name;
}

// Saved by one Ardour, opened by another: every parameter of every instance is back exactly, in Ardour's view and
// in what the plug-in itself keeps in the session.
TEST_F (ArdourSession, ReopenedSessionHoldsEveryParameter)
{
    const auto& ardour = run();
    const auto created = parametersIn (ardour.created.output);
    const auto reopened = parametersIn (ardour.reopened.output);
    EXPECT_EQ (reopened, created);

    std::map<juce::String, double> expected;
    for (const auto& track : tracks)
    {
        for (const auto& [control, value] : controlsOf (track))
            expected[track.name + "/" + control] = ardourValueOf (track, control, value);
        if (! track.isLv2())
            expected[track.name + "/Bypass"] = 0.0;
    }

    EXPECT_EQ (created.size(), expected.size());
    for (const auto& [parameter, value] : expected)
        EXPECT_NEAR (created.count (parameter) > 0 ? created.at (parameter).getDoubleValue() : -1.0, value, 1.0e-6) << parameter;

    // What the creating Ardour saved, and what the reopened Ardour saved again, by the plug-in's control IDs.
    for (const auto& snapshot : { ardour.sessionFile, ardour.sessionFile.getSiblingFile (bypassedSnapshot + ".ardour") })
    {
        for (const auto& track : tracks)
        {
            std::map<juce::String, double> saved;
            for (const auto& [control, value] : controlsOf (track))
                saved[control.toLowerCase()] = value;
            EXPECT_EQ (savedPluginValues (snapshot, track), saved) << snapshot.getFileName() << ", " << track.name;
        }
    }
}

// The Debug bundles' assertions and leak checks print; inside Ardour nobody else reads them.
TEST_F (ArdourSession, BundleRaisesNoAssertionInArdour)
{
    for (const auto& [name, ran] : run().host->runs())
    {
        const auto assertions = linesStartingWith (ran.output, "JUCE Assertion failure");
        const auto leaks = linesStartingWith (ran.output, "*** Leaked objects detected");
        EXPECT_TRUE (assertions.isEmpty()) << name << ": " << juce::StringArray::fromLines (assertions).size()
                                           << " assertions, the first: " << assertions.upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (leaks.isEmpty()) << name << ":\n" << leaks;
    }
}
} // namespace
