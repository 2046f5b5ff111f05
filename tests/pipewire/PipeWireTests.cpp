// The mono plug-in in PipeWire's filter-chain, in a private daemon: the README's drop-in file, as written, makes a
// denoised microphone; speech played into it comes out denoised, at its own level, with the controls it sets, also
// at 44.1 kHz, with the quantum changed while it runs, and with more than one instance at once.

#include "BuiltLv2Bundle.h"
#include "ExternalProgram.h"
#include "NoisySpeech.h"
#include "PipeWireFiles.h"
#include "Recordings.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
const juce::File dropInFile { juce::CharPointer_UTF8 (pipeWireDropInPath) };

// Mean energy of the 10 ms frames of `samples` between the quantiles `from` and `to` of their energies (0 the
// quietest, 1 the loudest). The daemon drops whole cycles when the machine is too busy to run one in time, which
// shifts a recording against what was played; levels of its quietest and loudest frames do not need it lined up.
double frameEnergy (const float* samples, int numSamples, double from, double to)
{
    constexpr int frameLength = 480;
    std::vector<double> energies;
    for (int start = 0; start + frameLength <= numSamples; start += frameLength)
    {
        double sum = 0.0;
        for (int i = start; i < start + frameLength; ++i)
            sum += (double) samples[i] * samples[i];
        energies.push_back (sum);
    }

    std::sort (energies.begin(), energies.end());
    const auto first = (size_t) (from * (double) energies.size());
    const auto last = (size_t) (to * (double) energies.size());
    return std::accumulate (energies.begin() + (long) first, energies.begin() + (long) last, 0.0) / (double) (last - first);
}

// Where `recording` carries `reference` best, from the envelopes of both in 1 ms steps.
int offsetOf (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& recording)
{
    constexpr int step = 48;
    auto envelope = [] (const juce::AudioBuffer<float>& buffer)
    {
        std::vector<float> levels ((size_t) (buffer.getNumSamples() / step));
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = buffer.getRMSLevel (0, (int) i * step, step);
        return levels;
    };

    const auto wanted = envelope (reference);
    const auto found = envelope (recording);

    if (found.size() < wanted.size())
        return 0;

    return step * bestLag (wanted.data(), found.data(), 0, (int) wanted.size(), 0, (int) (found.size() - wanted.size()));
}

double decibels (double energyRatio)
{
    return 10.0 * std::log10 (juce::jmax (energyRatio, 1.0e-30));
}

// `text` with every `from` replaced by `to`; fails the test when there is no `from`.
juce::String replacing (const juce::String& text, const juce::String& from, const juce::String& to)
{
    EXPECT_TRUE (text.contains (from)) << "no \"" << from << "\" in\n" << text;
    return text.replace (from, to);
}

// The quanta the graph ran at, in order, from the runs of cycles in quanta.txt; runs of a few cycles, while the
// graph changes over, are left out.
std::vector<int> quantaRunIn (const juce::File& file)
{
    constexpr int fewestCycles = 10;
    std::vector<int> quanta;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() == 2 && fields[1].getIntValue() >= fewestCycles
            && (quanta.empty() || quanta.back() != fields[0].getIntValue()))
            quanta.push_back (fields[0].getIntValue());
    }
    return quanta;
}

// A filter-chain instance made from the README's drop-in: the name of its source, and the Clean it sets.
struct FilterChainInstance
{
    juce::String source;
    int clean;
};

struct FilterChainCase
{
    const char* name;
    int rate;
    std::vector<int> quanta; // forced in turn while the speech plays; none keeps the daemon's fixed 4096
    std::vector<FilterChainInstance> instances;
};

std::ostream& operator<< (std::ostream& stream, const FilterChainCase& test) { return stream << test.name; }

constexpr int readmeClean = 50;

// The drop-in as a user installs it comes first in every case. Clean 100's gate stays shut once its first 0.2 s
// are over: Clean must reach the plug-in for the speech to differ from that at the README's Clean.
const FilterChainCase filterChainCases[] {
    { "TwoMicrophonesAndAGateShut", 48000, {},
      { { "hushling_microphone", readmeClean }, { "hushling_second_microphone", readmeClean }, { "hushling_closed_gate", 100 } } },
    { "At44100Hz", 44100, {}, { { "hushling_microphone", readmeClean } } },
    { "QuantumChangedWhileRunning", 48000, { 1024, 256, 1024 }, { { "hushling_microphone", readmeClean } } },
};

class PipeWireFilterChain : public testing::TestWithParam<FilterChainCase>
{
protected:
    void SetUp() override { folder.getChildFile ("config/pipewire.conf.d").createDirectory(); }

    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("hushling-pipewire");
};

TEST (PipeWireReadme, ShowsTheDropInFileAsItIs)
{
    const auto readme = juce::File (juce::CharPointer_UTF8 (readmePath)).loadFileAsString();
    EXPECT_TRUE (readme.contains (dropInFile.loadFileAsString())) << "README.md must show " << dropInFile.getFullPathName();
}

TEST_P (PipeWireFilterChain, TheReadmesDenoisedMicrophoneDenoisesAtTheVoicesOwnLevel)
{
    const auto& test = GetParam();
    const auto rate = test.rate;
    const auto recording = makeNoisySpeech ((double) rate);
    ASSERT_GT (recording.noisy.getNumSamples(), 0);

    // The daemon at the case's rate and first quantum, and each instance from the drop-in at that rate.
    const auto config = folder.getChildFile ("config");
    auto daemonConfig = replacing (juce::File (juce::CharPointer_UTF8 (daemonConfigPath)).loadFileAsString(),
                                   "default.clock.rate         = 48000", "default.clock.rate         = " + juce::String (rate));
    if (! test.quanta.empty())
        daemonConfig = replacing (replacing (daemonConfig, "default.clock.quantum      = 4096",
                                             "default.clock.quantum      = " + juce::String (test.quanta.front())),
                                  "default.clock.min-quantum  = 4096",
                                  "default.clock.min-quantum  = " + juce::String (*std::min_element (test.quanta.begin(), test.quanta.end())));
    ASSERT_TRUE (config.getChildFile ("pipewire.conf").replaceWithText (daemonConfig));

    const auto dropIn = replacing (dropInFile.loadFileAsString(), "audio.rate     = 48000", "audio.rate     = " + juce::String (rate));
    juce::StringArray arguments { "bash", juce::CharPointer_UTF8 (playThroughScriptPath), "--rate", juce::String (rate) };
    if (! test.quanta.empty())
    {
        juce::StringArray quanta;
        for (auto quantum : test.quanta)
            quanta.add (juce::String (quantum));
        arguments.addArray ({ "--quanta", quanta.joinIntoString (",") });
    }

    // The player streams as soon as its ports are set up, before it is linked: two seconds of silence go first.
    const auto lead = 2 * rate;
    juce::AudioBuffer<float> played (1, lead + recording.noisy.getNumSamples());
    played.clear();
    played.copyFrom (0, lead, recording.noisy, 0, 0, recording.noisy.getNumSamples());
    const auto input = folder.getChildFile ("noisy.wav");
    writeRecording (input, played, (double) rate, 32);
    arguments.addArray ({ folder.getFullPathName(), input.getFullPathName() });

    for (const auto& instance : test.instances)
    {
        const auto file = config.getChildFile ("pipewire.conf.d/" + instance.source + ".conf");
        ASSERT_TRUE (file.replaceWithText (replacing (dropIn, "\"clean\" = " + juce::String (readmeClean), "\"clean\" = " + juce::String (instance.clean))
                                               .replace ("hushling_microphone", instance.source)));
        arguments.add ("capture." + instance.source + ":" + instance.source);
    }

    // The daemon finds the plug-ins as every lilv host does.
    const auto lv2Folder = juce::File (juce::CharPointer_UTF8 (builtLv2BundlePath)).getParentDirectory();
    const auto run = runProgram (arguments, { "LV2_PATH=" + lv2Folder.getFullPathName() }, folder.getChildFile ("session.log"), 120);
    ASSERT_TRUE (run.succeeded()) << run.describe() << "\n" << run.output;

    // The controls the drop-in sets, as the daemon shows them on the filter's node.
    const auto graph = juce::JSON::parse (folder.getChildFile ("graph.json"));
    juce::String controls;
    for (const auto& object : *graph.getArray())
        if (object["info"]["props"]["node.name"].toString() == "capture.hushling_microphone")
            for (const auto& props : *object["info"]["params"]["Props"].getArray())
                if (props.hasProperty ("params"))
                    controls = juce::JSON::toString (props["params"], true);
    EXPECT_TRUE (controls.contains ("\"hushling:clean\", 50") && controls.contains ("\"hushling:filter\", 100")) << controls;

    if (! test.quanta.empty())
        EXPECT_EQ (quantaRunIn (folder.getChildFile ("quanta.txt")), test.quanta)
            << folder.getChildFile ("quanta.txt").loadFileAsString();

    // A third of the recording is pauses, and most of the rest speech: the quietest quarter of its frames is noise
    // alone, the loudest quarter speech.
    const auto length = recording.noisy.getNumSamples();
    const auto noiseBefore = frameEnergy (recording.noisy.getReadPointer (0), length, 0.0, 0.25);
    const auto speechBefore = frameEnergy (recording.speech.getReadPointer (0), length, 0.75, 1.0);
    double readmeSpeechChange = 0.0;

    for (const auto& instance : test.instances)
    {
        auto recorded = readRecording (folder.getChildFile (instance.source + ".wav")).audio;
        const auto offset = offsetOf (recording.speech, recorded);
        recorded.setSize (1, offset + length, true, true);

        // What was played after the lead of silence, give or take the cycles the daemon dropped.
        const auto* cleaned = recorded.getReadPointer (0, offset);
        const auto noiseReduction = decibels (noiseBefore / frameEnergy (cleaned, length, 0.0, 0.25));
        const auto speechChange = decibels (frameEnergy (cleaned, length, 0.75, 1.0) / speechBefore);
        RecordProperty ((instance.source + "NoiseReductionInPausesDb").toStdString(), juce::String (noiseReduction, 1).toStdString());
        RecordProperty ((instance.source + "SpeechLevelChangeDb").toStdString(), juce::String (speechChange, 2).toStdString());

        if (instance.clean == readmeClean)
        {
            EXPECT_GE (noiseReduction, 20.0) << instance.source << ": noise in the pauses is down by only " << noiseReduction << " dB";
            EXPECT_NEAR (speechChange, 0.0, 3.0) << instance.source << ": speech level changed by " << speechChange << " dB";
        }
        else
        {
            EXPECT_GE (readmeSpeechChange - speechChange, 20.0) << "Clean " << instance.clean
                                                               << " should silence the speech that the README's Clean lets through";
        }

        if (&instance == &test.instances.front())
            readmeSpeechChange = speechChange;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PipeWireFilterChain, testing::ValuesIn (filterChainCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
