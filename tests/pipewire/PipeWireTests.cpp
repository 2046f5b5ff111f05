// The mono plug-in in PipeWire's filter-chain, in a private daemon: the README's drop-in file, as written, makes a
// denoised microphone; speech played into it comes out denoised, at its own level, with the controls it sets.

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

class PipeWireFilterChain : public testing::Test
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

TEST_F (PipeWireFilterChain, TheReadmesDenoisedMicrophoneDenoisesAtTheVoicesOwnLevel)
{
    constexpr double rate = 48000.0;
    const auto recording = makeNoisySpeech (rate);
    ASSERT_GT (recording.noisy.getNumSamples(), 0);

    // The drop-in as a user installs it, and beside it the same with Clean 100, whose gate stays shut once its first
    // 0.2 s are over: Clean must reach the plug-in for the speech to differ between the two.
    const auto dropIn = dropInFile.loadFileAsString();
    ASSERT_TRUE (dropIn.contains ("\"clean\" = 50"));
    const auto config = folder.getChildFile ("config");
    ASSERT_TRUE (juce::File (juce::CharPointer_UTF8 (daemonConfigPath)).copyFileTo (config.getChildFile ("pipewire.conf")));
    ASSERT_TRUE (config.getChildFile ("pipewire.conf.d/hushling-microphone.conf").replaceWithText (dropIn));
    ASSERT_TRUE (config.getChildFile ("pipewire.conf.d/hushling-closed-gate.conf")
                     .replaceWithText (dropIn.replace ("hushling_microphone", "hushling_closed_gate")
                                           .replace ("\"clean\" = 50", "\"clean\" = 100")));

    // The player streams as soon as its ports are set up, before it is linked: two seconds of silence go first.
    const auto lead = 2 * (int) rate;
    juce::AudioBuffer<float> played (1, lead + recording.noisy.getNumSamples());
    played.clear();
    played.copyFrom (0, lead, recording.noisy, 0, 0, recording.noisy.getNumSamples());
    const auto input = folder.getChildFile ("noisy.wav");
    writeRecording (input, played, rate, 32);

    // The daemon finds the plug-ins as every lilv host does.
    const auto lv2Folder = juce::File (juce::CharPointer_UTF8 (builtLv2BundlePath)).getParentDirectory();
    const auto run = runProgram ({ "bash", juce::CharPointer_UTF8 (playThroughScriptPath), folder.getFullPathName(),
                                   input.getFullPathName(), "capture.hushling_microphone:hushling_microphone",
                                   "capture.hushling_closed_gate:hushling_closed_gate" },
                                 { "LV2_PATH=" + lv2Folder.getFullPathName() }, folder.getChildFile ("session.log"), 120);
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

    // A third of the recording is pauses, and most of the rest speech: the quietest quarter of its frames is noise
    // alone, the loudest quarter speech.
    const auto length = recording.noisy.getNumSamples();
    const auto noiseBefore = frameEnergy (recording.noisy.getReadPointer (0), length, 0.0, 0.25);
    const auto speechBefore = frameEnergy (recording.speech.getReadPointer (0), length, 0.75, 1.0);
    double speechLevel[2] {};
    const char* sources[] { "hushling_microphone", "hushling_closed_gate" };

    for (int source = 0; source < 2; ++source)
    {
        auto recorded = readRecording (folder.getChildFile (juce::String (sources[source]) + ".wav")).audio;
        const auto offset = offsetOf (recording.speech, recorded);
        recorded.setSize (1, offset + length, true, true);

        // What was played after the lead of silence, give or take the cycles the daemon dropped.
        const auto* cleaned = recorded.getReadPointer (0, offset);
        const auto noiseReduction = decibels (noiseBefore / frameEnergy (cleaned, length, 0.0, 0.25));
        const auto speechChange = decibels (frameEnergy (cleaned, length, 0.75, 1.0) / speechBefore);
        speechLevel[source] = speechChange;
        RecordProperty (juce::String (sources[source]).toStdString() + "NoiseReductionInPausesDb", juce::String (noiseReduction, 1).toStdString());
        RecordProperty (juce::String (sources[source]).toStdString() + "SpeechLevelChangeDb", juce::String (speechChange, 2).toStdString());

        if (source == 0)
        {
            EXPECT_GE (noiseReduction, 20.0) << "noise in the pauses is down by only " << noiseReduction << " dB";
            EXPECT_NEAR (speechChange, 0.0, 3.0) << "speech level changed by " << speechChange << " dB";
        }
    }

    EXPECT_GE (speechLevel[0] - speechLevel[1], 20.0) << "Clean 100 should silence the speech that Clean 50 lets through";
}
} // namespace
