// lv2apply, the command-line host that comes with lilv, runs each plug-in over a noisy recording: what comes out is
// what the VST3 bundle gives for the same input and block length (lv2apply runs blocks of one sample), denoised.
// In-process, at the block lengths sound servers run, the two formats agree as well.

#include "ExternalProgram.h"
#include "HostedBundle.h"
#include "Lv2Host.h"
#include "NoisySpeech.h"
#include "Recordings.h"

#include <gtest/gtest.h>

namespace
{
// One lv2apply run. uri picks the mono or stereo plug-in, rate is the recording's sample rate, and
// name becomes the test's name.
struct ApplyCase
{
    const char* name;
    const char* uri;
    double rate;
    std::vector<std::pair<juce::String, float>> controls; // by symbol; the VST3 parameter has the same name, capitalised
};

// The VST3 bundle's output, block by block as lv2apply runs the LV2 plug-in.
juce::AudioBuffer<float> throughVst3 (const juce::AudioBuffer<float>& input, const ApplyCase& c, int blockSize)
{
    // Returns an empty buffer on failure. SoundsAsTheVst3AndDenoises then fails on its length
    // check.
    auto instance = loadBuiltBundle (c.rate, blockSize);
    if (instance == nullptr)
        return {};

    const auto channels = input.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    EXPECT_TRUE (instance->setBusesLayout ({ { channels }, { channels } }));

    // Each control symbol is matched case-insensitively against every parameter name. The value is
    // set through its text, so the parameter maps the plain value onto its own normalised range.
    for (const auto& [symbol, value] : c.controls)
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (64).equalsIgnoreCase (symbol))
                parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (value)));

    instance->setNonRealtime (true);
    instance->setRateAndBufferSizeDetails (c.rate, blockSize);
    instance->prepareToPlay (c.rate, blockSize);

    // Processing happens in place on a copy, so the output keeps the input's channel count and
    // length.
    auto output = input;
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // A view into output that starts at start, with no copy. The last block is shorter when
        // the length is not a multiple of blockSize: 10 samples in blocks of 4 give 4, 4 and 2.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                        std::min (blockSize, output.getNumSamples() - start));
        instance->processBlock (block, midi);
    }

    instance->releaseResources();
    return output;
}

class Lv2Apply : public testing::TestWithParam<ApplyCase>
{
protected:
    void SetUp() override { folder.createDirectory(); }

    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("hushling-lv2apply");
};

TEST_P (Lv2Apply, SoundsAsTheVst3AndDenoises)
{
    const auto& c = GetParam();
    const Lv2World world;
    // The mono URI gives one channel; any other URI is run as stereo.
    const auto numChannels = std::string (c.uri) == Lv2Uris::mono ? 1 : 2;
    const auto recording = makeNoisySpeech (c.rate, numChannels);
    ASSERT_GT (recording.noisy.getNumSamples(), 0);

    // A tenth of a second of silence after the end lets the delayed speech out.
    const auto length = recording.noisy.getNumSamples();
    // The cast applies before the division: at 44100 Hz, 4410 zero samples are appended.
    juce::AudioBuffer<float> input (numChannels, length + (int) c.rate / 10);
    input.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        input.copyFrom (channel, 0, recording.noisy, channel, 0, length);

    const auto inputFile = folder.getChildFile ("noisy.wav");
    const auto outputFile = folder.getChildFile ("cleaned.wav");
    writeRecording (inputFile, input, c.rate, 32);

    // Each control becomes "-c symbol value", and the plug-in URI goes last.
    juce::StringArray command { "lv2apply", "-i", inputFile.getFullPathName(), "-o", outputFile.getFullPathName() };
    for (const auto& [symbol, value] : c.controls)
        command.addArray ({ "-c", symbol, juce::String (value) });
    command.add (c.uri);

    // lv2apply finds the plug-ins as every lilv host does.
    const auto run = runProgram (command, { "LV2_PATH=" + builtLv2Folder().getFullPathName() },
                                 folder.getChildFile ("lv2apply.log"), 120);
    ASSERT_TRUE (run.succeeded()) << "lv2apply: " << run.describe() << "\n" << run.output;

    const auto lv2Output = readRecording (outputFile);
    ASSERT_EQ (lv2Output.audio.getNumChannels(), numChannels);
    // The output must keep the padded length, or the delayed tail would be lost.
    ASSERT_EQ (lv2Output.audio.getNumSamples(), input.getNumSamples());

    // The same chain in both formats: the same samples, to the last bit.
    const auto vst3Output = throughVst3 (input, c, 1);
    ASSERT_EQ (vst3Output.getNumSamples(), input.getNumSamples());
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* lv2 = lv2Output.audio.getReadPointer (channel);
        const auto* vst3 = vst3Output.getReadPointer (channel);
        // std::mismatch gives the index of the first sample that differs, which equals the full
        // length only when every sample matches.
        const auto firstDifference = std::mismatch (lv2, lv2 + input.getNumSamples(), vst3).first - lv2;
        EXPECT_EQ (firstDifference, input.getNumSamples()) << "channel " << channel << " differs from sample " << firstDifference;
    }

    // The delay lv2apply's blocks of one sample give, as the latency port tells it.
    Lv2Instance probe (world, c.uri, c.rate);
    // A fresh instance run for a single sample reports the latency that one-sample blocks give,
    // the block length lv2apply uses.
    probe.activate();
    probe.run (1);
    const auto delay = (int) probe.latency();
    ASSERT_GT (delay, 0);
    // The delay has to fit in the padding, or part of the speech would be cut off the end of the
    // output.
    ASSERT_LE (delay, input.getNumSamples() - length);

    // Only channel 0 is measured. The cleaned output is read delay samples late to line it up with
    // speech and noisy.
    const auto measured = measureDenoising (recording.speech.getReadPointer (0), recording.noisy.getReadPointer (0),
                                            lv2Output.audio.getReadPointer (0) + delay, length, c.rate);
    // More than 100 pause frames of 10 ms, so over a second of pauses, keeps the noise figure from
    // resting on a handful of frames.
    ASSERT_GT (measured.pauseFrames, 100);
    RecordProperty ("noiseReductionInPausesDb", juce::String (measured.noiseReductionInPausesDb, 1).toStdString());
    RecordProperty ("speechLevelChangeDb", juce::String (measured.speechLevelChangeDb, 2).toStdString());
    // At least 20 dB less noise in the pauses, with the speech level within 3 dB of where it was.
    EXPECT_GE (measured.noiseReductionInPausesDb, 20.0) << "noise in the pauses is down by only " << measured.noiseReductionInPausesDb << " dB";
    EXPECT_NEAR (measured.speechLevelChangeDb, 0.0, 3.0) << "speech level changed by " << measured.speechLevelChangeDb << " dB";
}

// In-process, with host-sized blocks and non-default controls, both formats have to give identical
// samples at every rate and layout tried.
TEST (Lv2AndVst3, GiveTheSameSamplesAtTheHostsBlockLength)
{
    const Lv2World world;
    struct Case { const char* uri; double rate; int block; float clean, filter, mono; };
    const Case cases[] { { Lv2Uris::mono, 48000.0, 1024, 60.0f, 100.0f, 1.0f },
                         { Lv2Uris::stereo, 44100.0, 512, 33.33f, 250.0f, 0.0f },
                         { Lv2Uris::stereo, 48000.0, 256, 80.0f, 120.0f, 1.0f } };

    for (const auto& c : cases)
    {
        const auto numChannels = std::string (c.uri) == Lv2Uris::mono ? 1 : 2;
        // Three seconds per channel of a sine under a slow sine envelope, plus a little noise. The
        // second channel's sine runs a bit faster. Random is seeded with 7, so both formats get
        // the same input.
        juce::AudioBuffer<float> input (numChannels, 3 * (int) c.rate);
        juce::Random random (7);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (channel, i, 0.4f * std::sin ((float) i * (0.03f + 0.01f * (float) channel)) * std::sin ((float) i * 0.0002f)
                                                 + 0.02f * (random.nextFloat() - 0.5f));

        Lv2Instance lv2 (world, c.uri, c.rate, c.block, c.block);
        lv2.setControl ("clean", c.clean);
        lv2.setControl ("filter", c.filter);
        lv2.setControl ("mono", c.mono);
        lv2.activate();
        const auto lv2Output = lv2.process (input, { c.block });

        // throughVst3 never reads the empty name; the same control values go to both formats.
        const ApplyCase settings { "", c.uri, c.rate, { { "clean", c.clean }, { "filter", c.filter }, { "mono", c.mono } } };
        const auto vst3Output = throughVst3 (input, settings, c.block);

        for (int channel = 0; channel < numChannels; ++channel)
            EXPECT_TRUE (std::equal (lv2Output.getReadPointer (channel), lv2Output.getReadPointer (channel) + input.getNumSamples(),
                                     vst3Output.getReadPointer (channel)))
                << c.uri << " at " << c.rate << " Hz in blocks of " << c.block << ", channel " << channel;
    }
}

// Each case's name becomes the test's name, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P (Plugins,
                          Lv2Apply,
                          testing::Values (ApplyCase { "MonoWithDefaults", Lv2Uris::mono, 48000.0, {} },
                                           ApplyCase { "MonoWithClean0", Lv2Uris::mono, 48000.0, { { "clean", 0.0f } } },
                                           ApplyCase { "StereoWithDefaults", Lv2Uris::stereo, 48000.0, {} },
                                           ApplyCase { "StereoWithClean0", Lv2Uris::stereo, 48000.0, { { "clean", 0.0f } } },
                                           ApplyCase { "MonoAt44100WithFilter200", Lv2Uris::mono, 44100.0, { { "filter", 200.0f } } }),
                          [] (const testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });
} // namespace
