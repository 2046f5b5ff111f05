// Ardour 7 itself, headless, with the bundle this build made: a session with a mono and a stereo track (strict I/O,
// the plug-in on both) is made by ardour7-lua, given noisy speech, exported by ardour7-export, reopened in a fresh
// Ardour and exported again with Ardour's bypass on. The whole run is made once and shared by the tests below.

#include "ArdourHost.h"
#include "ArdourTestFiles.h"
#include "Recordings.h"
#include "SessionAudio.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
const juce::String sessionName = "hushling", bypassedSnapshot = "bypassed";

// Set on the Voice track's instance. Ardour shows a VST3 plug-in's parameters normalised: Clean runs linearly
// over 0 to 100 %, Filter over 20 to 500 Hz.
constexpr double cleanPercent = 80.0, filterHz = 200.0;
constexpr double cleanNormalised = cleanPercent / 100.0, filterNormalised = (filterHz - 20.0) / 480.0;

// Master bus channels of the export: Voice panned hard left, then Room's left and right.
enum ExportChannel { voiceChannel, roomLeftChannel, roomRightChannel, exportChannels };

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
const juce::XmlElement* pluginIn (const juce::XmlElement& session, const juce::String& track)
{
    auto* routes = session.getChildByName ("Routes");
    auto* route = routes != nullptr ? routes->getChildByAttribute ("name", track) : nullptr;
    return route != nullptr ? route->getChildByAttribute ("type", "vst3") : nullptr;
}

// The value Ardour saved for the plug-in's control `name` on `track`.
juce::String savedControl (const juce::File& sessionFile, const juce::String& track, const juce::String& name)
{
    const auto session = juce::parseXML (sessionFile);
    const auto* processor = session != nullptr ? pluginIn (*session, track) : nullptr;
    const auto* control = processor != nullptr ? processor->getChildByAttribute ("name", name) : nullptr;
    return control != nullptr ? control->getStringAttribute ("value") : juce::String ("(none)");
}

// The plug-in's own saved state inside a session file, for the instance on `track`: the values of its PARAM
// elements by ID. Ardour keeps the VST3 state as base64 text; the plug-in's XML sits inside it.
std::map<juce::String, double> savedPluginValues (const juce::File& sessionFile, const juce::String& track)
{
    std::map<juce::String, double> values;
    const auto session = juce::parseXML (sessionFile);
    if (session == nullptr)
        return values;

    const auto* processor = pluginIn (*session, track);
    auto* state = processor != nullptr ? processor->getChildByName ("vst3") : nullptr;
    auto* chunk = state != nullptr ? state->getChildByName ("chunk") : nullptr;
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

        auto stageStart = juce::Time::getMillisecondCounter();
        created = host->runScript (ardourFile ("CreateSession.lua"),
                                   { sessionFolder.getFullPathName(), sessionName, juce::String (cleanNormalised),
                                     juce::String (filterNormalised) });
        if (! created.succeeded() || ! sessionFile.existsAsFile())
            return fail ("ardour7-lua CreateSession.lua: " + created.describe() + "\n" + created.output);
        stageSeconds["create"] = secondsSince (stageStart);

        const auto audioFolder = audioFolderOf (sessionFile);
        if (! audioFolder.isDirectory())
            return fail ("Ardour made no audio folder " + audioFolder.getFullPathName());

        const juce::StringArray fileNames { "voice.wav", "room-L.wav", "room-R.wav" };
        juce::Array<juce::File> files;
        for (int channel = 0; channel < exportChannels; ++channel)
        {
            files.add (audioFolder.getChildFile (fileNames[channel]));
            juce::AudioBuffer<float> mono (noisy.getArrayOfWritePointers() + channel, 1, length);
            writeRecording (files.getLast(), mono, sampleRate, 32);
            if (! files.getLast().existsAsFile())
                return fail ("could not write " + files.getLast().getFullPathName());
        }

        const auto placed = placeAudio (sessionFile, ardourFile ("SessionAudio.xml"),
                                        { { "Voice", { files[voiceChannel] } },
                                          { "Room", { files[roomLeftChannel], files[roomRightChannel] } } },
                                        length, sampleRate);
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

    // Noisy speech for the three channels: the same sentences, each over its own noise from sox (room rumble,
    // hiss and mains hum, as in the example recording).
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
        if (noisy.getNumChannels() != exportChannels || noisy.getNumSamples() != length)
            return fail ("sox's noise has the wrong shape");

        for (int channel = 0; channel < exportChannels; ++channel)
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

    void expectDenoised (int channel, const char* track)
    {
        const auto& ardour = run();
        const auto* output = ardour.processed.getReadPointer (channel);
        const auto delay = delayOf (ardour.speech.getReadPointer (0), output, ardour.length, 9600);
        const auto measured = measureDenoising (ardour.speech.getReadPointer (0), ardour.noisy.getReadPointer (channel),
                                                output + delay, ardour.length - delay, sampleRate);

        RecordProperty (std::string (track) + "DelaySamples", delay);
        RecordProperty (std::string (track) + "NoiseReductionInPausesDb", juce::String (measured.noiseReductionInPausesDb, 1).toStdString());
        RecordProperty (std::string (track) + "SpeechLevelChangeDb", juce::String (measured.speechLevelChangeDb, 2).toStdString());

        ASSERT_GT (measured.pauseFrames, 100) << "the recording needs pauses of a second";
        EXPECT_GE (measured.noiseReductionInPausesDb, 20.0) << track << ": noise in the pauses is down by only "
                                                            << measured.noiseReductionInPausesDb << " dB";
        EXPECT_NEAR (measured.speechLevelChangeDb, 0.0, 3.0) << track << ": speech level changed by "
                                                             << measured.speechLevelChangeDb << " dB";
    }
};

TEST_F (ArdourSession, FindsTheBuiltBundleAndConfiguresBothTracksWithStrictIo)
{
    const auto& ardour = run();
    EXPECT_TRUE (ardour.host->scan.output.contains ("Found Plugin: Hushling Noise Suppressor")) << ardour.host->scan.output;
    EXPECT_TRUE (linesStartingWith (ardour.created.output, "plugin\t").startsWith ("plugin\t" + ardour.host->linkedBundle().getFullPathName()))
        << ardour.created.output;

    for (const auto& output : { ardour.created.output, ardour.reopened.output })
    {
        const auto configuration = linesStartingWith (output, "configuration\t");
        EXPECT_TRUE (configuration.contains ("Voice\tstrict-io=true\tin=1\tout=1")) << configuration;
        EXPECT_TRUE (configuration.contains ("Room\tstrict-io=true\tin=2\tout=2")) << configuration;
    }

    for (const auto& [stage, seconds] : ardour.stageSeconds)
        RecordProperty (("seconds " + stage).toStdString(), juce::String (seconds, 1).toStdString());
    RecordProperty ("exportRepeats", ardour.host->exportRepeats());
    std::cout << "Ardour run: " << ardour.stageSeconds.at ("total") << " s, export repeated "
              << ardour.host->exportRepeats() << " times for Ardour's clean-up crash" << std::endl;
}

TEST_F (ArdourSession, StereoTrackComesOutDenoised)
{
    EXPECT_TRUE (allFinite (run().processed));
    expectDenoised (roomLeftChannel, "RoomLeft");
    expectDenoised (roomRightChannel, "RoomRight");
}

// A voice on a mono track, where podcasters record it, is neither lost nor averaged with a silent second channel.
TEST_F (ArdourSession, MonoTrackComesOutDenoisedAtItsOwnLevel)
{
    EXPECT_GT (run().processed.getMagnitude (voiceChannel, 0, run().length), 0.1f) << "the mono track came out silent";
    expectDenoised (voiceChannel, "Voice");
}

TEST_F (ArdourSession, BypassGivesBackTheInput)
{
    const auto& ardour = run();
    EXPECT_TRUE (allFinite (ardour.bypassed));

    for (int channel = 0; channel < exportChannels; ++channel)
    {
        float largestDifference = 0.0f;
        for (int i = 0; i < ardour.length; ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (ardour.bypassed.getSample (channel, i)
                                                                         - ardour.noisy.getSample (channel, i)));
        EXPECT_LE (largestDifference, 1.0e-6f) << "export channel " << channel;
    }

    // Ardour's processor switch went to the plug-in's own Bypass parameter, which the snapshot keeps.
    for (const auto* track : { "Voice", "Room" })
        EXPECT_EQ (savedControl (ardour.sessionFile.getSiblingFile (bypassedSnapshot + ".ardour"), track, "Bypass"), "1") << track;
}

// Saved by one Ardour, opened by another: every parameter of every instance is back exactly, in Ardour's view and
// in the state the plug-in itself saves.
TEST_F (ArdourSession, ReopenedSessionHoldsEveryParameter)
{
    const auto& ardour = run();
    const auto created = parametersIn (ardour.created.output);
    const auto reopened = parametersIn (ardour.reopened.output);
    EXPECT_EQ (created.size(), 10u);
    EXPECT_EQ (reopened, created);

    const std::map<juce::String, double> expected {
        { "Voice/Clean", cleanNormalised }, { "Voice/Speed", 1.0 }, { "Voice/Filter", filterNormalised },
        { "Voice/Mono", 1.0 },              { "Voice/Bypass", 0.0 }, { "Room/Clean", 0.6 },
        { "Room/Speed", 1.0 },              { "Room/Filter", 100.0 / 480.0 }, { "Room/Mono", 1.0 },
        { "Room/Bypass", 0.0 } };

    for (const auto& [parameter, value] : expected)
        EXPECT_NEAR (created.count (parameter) > 0 ? created.at (parameter).getDoubleValue() : -1.0, value, 1.0e-6) << parameter;

    // What the creating Ardour saved, and what the reopened Ardour saved again.
    const std::map<juce::String, double> voice { { "clean", cleanPercent }, { "speed", 100.0 }, { "filter", filterHz }, { "mono", 1.0 } };
    const std::map<juce::String, double> room { { "clean", 60.0 }, { "speed", 100.0 }, { "filter", 120.0 }, { "mono", 1.0 } };

    for (const auto& snapshot : { ardour.sessionFile, ardour.sessionFile.getSiblingFile (bypassedSnapshot + ".ardour") })
    {
        EXPECT_EQ (savedPluginValues (snapshot, "Voice"), voice) << snapshot.getFileName();
        EXPECT_EQ (savedPluginValues (snapshot, "Room"), room) << snapshot.getFileName();
    }
}

// The Debug bundle's assertions and leak checks print; inside Ardour nobody else reads them.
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
