// The plug-ins as an LV2 host runs them in-process through lilv: real-time safety, control values, unconnected
// ports and the latency they report.

#include "AllocationCounter.h"
#include "HostileInput.h"
#include "Lv2Host.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// Voiced speech over a low rumble; the second channel carries another stretch of it.
juce::AudioBuffer<float> noisySpeech (int numChannels, int numSamples)
{
    const auto signal = TestSignals::mix (TestSignals::voicedSpeech ((size_t) numSamples + 20000, 0.5f),
                                          TestSignals::rumble ((size_t) numSamples + 20000, 0.02f, 9));
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        buffer.copyFrom (channel, 0, signal.data() + 12345 * channel, numSamples);

    return buffer;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (! std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(), b.getReadPointer (channel)))
            return false;

    return a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples();
}

TEST (Lv2Run, AllocatesNothingWhateverThePortsCarry)
{
    const Lv2World world;
    struct Case { const char* uri; int maximumBlock; std::vector<int> blocks; };
    const Case cases[] { { Lv2Uris::mono, 512, { 512 } },     { Lv2Uris::stereo, 1024, { 1024 } },
                         { Lv2Uris::stereo, 0, { 64 } },      { Lv2Uris::mono, 0, { 1, 37, 480, 3000, 0 } },
                         { Lv2Uris::stereo, 256, { 256, 255, 100 } } };

    for (const auto& c : cases)
    {
        Lv2Instance plugin (world, c.uri, 44100.0, c.maximumBlock, c.maximumBlock);
        plugin.activate();
        const auto input = noisySpeech (plugin.numChannels(), 8192);
        std::size_t allocations = 0;

        for (int run = 0; run < 200; ++run)
        {
            const auto length = c.blocks[(size_t) run % c.blocks.size()];
            for (int channel = 0; channel < plugin.numChannels(); ++channel)
                std::copy (input.getReadPointer (channel), input.getReadPointer (channel) + length, plugin.inputs[(size_t) channel].begin());

            // Controls move, turn into nonsense and ports come and go between runs, as hosts may do.
            plugin.setControl ("clean", run % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (float) (run % 120));
            plugin.setControl ("filter", run % 5 == 0 ? std::numeric_limits<float>::infinity() : (float) (run * 7 % 600));
            plugin.setControl ("mono", (float) (run % 2));

            if (run == 100)
                plugin.disconnect ("latency");

            ScopedAllocationCount count;
            plugin.run (length);
            allocations += count.allocations();
        }

        EXPECT_EQ (allocations, 0u) << c.uri << ", maximum block " << c.maximumBlock << ", first block " << c.blocks[0];
    }
}

TEST (Lv2Run, ControlValuesAreClampedAndSnappedAsTheVst3ParametersAre)
{
    const Lv2World world;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* symbol; float asked, equivalent; };
    const Case cases[] {
        { "clean", 33.337f, 33.34f }, { "clean", 150.0f, 100.0f },  { "clean", -5.0f, 0.0f },
        { "speed", nan, 100.0f },     { "speed", 80.004f, 80.0f },  { "filter", 119.6f, 120.0f },
        { "filter", 10.0f, 20.0f },   { "filter", 1000.0f, 500.0f }, { "filter", -std::numeric_limits<float>::infinity(), 20.0f },
        { "filter", nan, 120.0f },    { "mono", 0.3f, 0.0f },       { "mono", 0.7f, 1.0f },
        { "mono", nan, 1.0f },
    };

    const auto input = noisySpeech (2, 48000);

    for (const auto& c : cases)
    {
        Lv2Instance asked (world, Lv2Uris::stereo, 48000.0);
        Lv2Instance equivalent (world, Lv2Uris::stereo, 48000.0);
        asked.setControl (c.symbol, c.asked);
        equivalent.setControl (c.symbol, c.equivalent);
        asked.activate();
        equivalent.activate();

        EXPECT_TRUE (identical (asked.process (input, { 512 }), equivalent.process (input, { 512 })))
            << c.symbol << " " << c.asked << " should act as " << c.equivalent;
    }
}

TEST (Lv2Run, AControlThatTurnsIntoNonsenseKeepsItsLastValue)
{
    const Lv2World world;
    const auto input = noisySpeech (1, 48000);
    const auto firstHalf = [&] { juce::AudioBuffer<float> part (1, 24000); part.copyFrom (0, 0, input, 0, 0, 24000); return part; }();
    const auto secondHalf = [&] { juce::AudioBuffer<float> part (1, 24000); part.copyFrom (0, 0, input, 0, 24000, 24000); return part; }();

    Lv2Instance steady (world, Lv2Uris::mono, 48000.0);
    Lv2Instance nonsense (world, Lv2Uris::mono, 48000.0);

    for (auto* plugin : { &steady, &nonsense })
    {
        plugin->setControl ("filter", 300.0f);
        plugin->activate();
        plugin->process (firstHalf, { 480 });
    }

    nonsense.setControl ("filter", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (identical (steady.process (secondHalf, { 480 }), nonsense.process (secondHalf, { 480 })));
}

TEST (Lv2Run, UnconnectedPortsAreLeftAlone)
{
    const Lv2World world;
    const auto input = noisySpeech (1, 96000);

    // Every optional port unconnected: the controls keep their defaults, the latency goes nowhere.
    Lv2Instance defaults (world, Lv2Uris::mono, 48000.0);
    Lv2Instance bare (world, Lv2Uris::mono, 48000.0);
    for (const auto* symbol : { "clean", "speed", "filter", "mono", "latency" })
        bare.disconnect (symbol);
    defaults.activate();
    bare.activate();
    EXPECT_TRUE (identical (defaults.process (input, { 256 }), bare.process (input, { 256 })));

    // A mono microphone on one side of the stereo plug-in comes out on both sides at its own level.
    Lv2Instance stereo (world, Lv2Uris::stereo, 48000.0);
    stereo.disconnect ("in_right");
    stereo.activate();
    Lv2Instance mono (world, Lv2Uris::mono, 48000.0);
    mono.activate();
    const auto fromStereo = stereo.process (input, { 256 });
    const auto fromMono = mono.process (input, { 256 });
    const auto level = [] (const juce::AudioBuffer<float>& b, int channel) { return b.getRMSLevel (channel, 48000, 48000); };
    EXPECT_NEAR (juce::Decibels::gainToDecibels (level (fromStereo, 0) / level (fromMono, 0)), 0.0f, 0.5f);
    EXPECT_TRUE (std::equal (fromStereo.getReadPointer (0) + 48000, fromStereo.getReadPointer (0) + 96000, fromStereo.getReadPointer (1) + 48000));

    // No input at all gives silence; no output at all is no reason to fail.
    Lv2Instance deaf (world, Lv2Uris::stereo, 48000.0);
    deaf.disconnect ("in_left");
    deaf.disconnect ("in_right");
    deaf.disconnect ("out_right");
    deaf.activate();
    const auto silence = deaf.process (noisySpeech (2, 48000), { 512 });
    EXPECT_EQ (silence.getMagnitude (0, 0, 48000), 0.0f);
}

// The delay at which the output best matches the input, searched around `expected`. The input first passes the
// low-cut at 20 Hz, as the output did: its phase lead alone would move the best match a sample early.
int measuredDelay (juce::AudioBuffer<float> input, const juce::AudioBuffer<float>& output, double rate, int from, int expected)
{
    juce::IIRFilter lowCut;
    lowCut.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 20.0));
    lowCut.processSamples (input.getWritePointer (0), input.getNumSamples());

    int best = -1;
    double bestCorrelation = -1.0;

    for (int delay = expected - 24; delay <= expected + 24; ++delay)
    {
        double sum = 0.0, energy = 0.0;
        for (int i = from; i + delay < output.getNumSamples(); ++i)
        {
            sum += (double) input.getSample (0, i) * output.getSample (0, i + delay);
            energy += (double) output.getSample (0, i + delay) * output.getSample (0, i + delay);
        }

        const auto correlation = sum / std::sqrt (std::max (energy, 1.0e-30));
        if (correlation > bestCorrelation)
        {
            bestCorrelation = correlation;
            best = delay;
        }
    }

    return best;
}

struct LatencyCase
{
    double rate;
    int firstBlock, laterBlock;
};

class Lv2Latency : public testing::TestWithParam<LatencyCase>
{
};

TEST_P (Lv2Latency, PortReportsTheDelayTheOutputHas)
{
    const auto c = GetParam();
    const Lv2World world;
    Lv2Instance plugin (world, Lv2Uris::mono, c.rate, std::max (c.firstBlock, c.laterBlock));
    plugin.setControl ("clean", 0.0f); // the gate stays open, so all of the speech comes through
    plugin.setControl ("filter", 20.0f);
    plugin.activate();

    const auto switchAt = (int) c.rate;
    const auto input = noisySpeech (1, 4 * (int) c.rate);
    juce::AudioBuffer<float> first (1, switchAt), later (1, input.getNumSamples() - switchAt);
    first.copyFrom (0, 0, input, 0, 0, switchAt);
    later.copyFrom (0, 0, input, 0, switchAt, later.getNumSamples());

    auto output = plugin.process (first, { c.firstBlock });
    const auto laterOutput = plugin.process (later, { c.laterBlock });
    output.setSize (1, input.getNumSamples(), true);
    output.copyFrom (0, switchAt, laterOutput, 0, 0, laterOutput.getNumSamples());

    // With one block size from the start, the port tells the final delay from the first block on.
    const auto reported = (int) plugin.reportedLatencies.back();
    if (c.firstBlock == c.laterBlock)
        for (const auto value : plugin.reportedLatencies)
            ASSERT_EQ ((int) value, reported);

    const auto measured = measuredDelay (input, output, c.rate, switchAt + (int) c.rate, reported);
    // Away from 48 kHz the delay is a fraction of a sample off a whole one.
    EXPECT_NEAR (measured, reported, c.rate == 48000.0 ? 0 : 1)
        << c.rate << " Hz, blocks of " << c.firstBlock << " then " << c.laterBlock;
    RecordProperty ("latency", reported);
}

INSTANTIATE_TEST_SUITE_P (Blocks,
                          Lv2Latency,
                          testing::Values (LatencyCase { 48000, 64, 64 }, LatencyCase { 48000, 128, 128 },
                                           LatencyCase { 48000, 256, 256 }, LatencyCase { 48000, 480, 480 },
                                           LatencyCase { 48000, 512, 512 }, LatencyCase { 48000, 1024, 1024 },
                                           LatencyCase { 48000, 2048, 2048 }, LatencyCase { 48000, 4096, 4096 },
                                           LatencyCase { 44100, 512, 512 },
                                           LatencyCase { 44100, 1024, 1024 }, LatencyCase { 48000, 480, 512 },
                                           LatencyCase { 48000, 1024, 256 }, LatencyCase { 48000, 100, 1024 }),
                          [] (const testing::TestParamInfo<LatencyCase>& info)
                          {
                              const auto& c = info.param;
                              return "At" + std::to_string ((int) c.rate) + "HzBlocksOf" + std::to_string (c.firstBlock)
                                     + (c.firstBlock == c.laterBlock ? "" : "Then" + std::to_string (c.laterBlock));
                          });
} // namespace

// A damaged recording or a glitching plug-in upstream: a tenth of a second of huge samples on the left. The gate is
// held open and Mono is off, so that each channel's output is RNNoise's work on that channel alone.
TEST (Lv2Run, ABurstOfHugeSamplesInOneChannelLeavesNoTrace)
{
    const Lv2World world;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = HostileInput::noisySpeech (rate);
        const auto run = [&] (const juce::AudioBuffer<float>& signal) {
            Lv2Instance plugin (world, Lv2Uris::stereo, rate, 1024, 1024);
            plugin.setControl ("clean", 0.0f);
            plugin.setControl ("mono", 0.0f);
            plugin.activate();
            return plugin.process (signal, { 1024 });
        };
        const auto reference = run (input);

        for (const auto& burst : HostileInput::bursts)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, burst of " + burst.name);
            HostileInput::expectLivedThroughTheBurst (run (HostileInput::withBurst (input, rate, burst.value)), reference, rate);
        }
    }
}

// Rates no host uses come out silent with a latency of 0, as a rate of 0 does, instead of sizing the chain for
// millions of samples.
TEST (Lv2Run, RatesOutsideTheRangeComeOutSilentWithNoLatency)
{
    const Lv2World world;

    for (const auto& c : HostileInput::rates)
    {
        Lv2Instance plugin (world, Lv2Uris::stereo, c.rate, 1024, 1024);
        plugin.setControl ("clean", 0.0f);
        plugin.activate();
        const auto output = plugin.process (HostileInput::noisySpeech (48000, HostileInput::samplesFor (c.rate)), { 1024 });

        EXPECT_EQ (HostileInput::isSilent (output), ! c.accepted) << c.rate << " Hz";
        EXPECT_EQ (plugin.latency() == 0.0f, ! c.accepted) << c.rate << " Hz";
    }
}
