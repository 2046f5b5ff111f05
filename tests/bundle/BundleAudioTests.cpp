#include "AddressSpace.h"
#include "AllocationCounter.h"
#include "HostedBundle.h"
#include "HostileInput.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
void fill (juce::AudioBuffer<float>& buffer, int& position)
{
    static const auto signal = TestSignals::mix (TestSignals::voicedSpeech (96000, 0.5f),
                                                 TestSignals::rumble (96000, 0.02f, 4));

    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, signal[(size_t) (position + 777 * channel) % signal.size()]);
}
// The whole of `input` through a freshly prepared instance in blocks of 512, with the gate held open (Clean 0) and
// Mono off, so that each channel's output is RNNoise's work on that channel alone.
juce::AudioBuffer<float> processOpenAndSeparate (juce::AudioPluginInstance& instance, double sampleRate,
                                                 const juce::AudioBuffer<float>& input)
{
    constexpr int blockSize = 512;
    const auto& parameters = instance.getParameters();
    parameters[0]->setValueNotifyingHost (0.0f);
    parameters[3]->setValueNotifyingHost (0.0f);
    instance.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
        instance.processBlock (block, midi);
    }

    instance.releaseResources();
    return output;
}
} // namespace

// From the host's process() call down to the engine, a steady stream allocates nothing: neither our chain nor
// the VST3 binding around it.
TEST (BundleAudio, SteadyProcessingThroughTheBindingAllocatesNothing)
{
    struct Case { double rate; int block; };
    const Case cases[] { { 44100, 512 }, { 48000, 480 }, { 96000, 256 } };

    for (const auto& c : cases)
    {
        auto instance = loadBuiltBundle (c.rate, c.block);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (c.rate, c.block);

        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        int position = 0;

        // A few blocks for the binding to settle its own state; the chain itself is sized in prepareToPlay.
        for (int block = 0; block < 4; ++block)
        {
            fill (buffer, position);
            instance->processBlock (buffer, midi);
        }

        std::size_t allocations = 0;

        for (int block = 0; block < 300; ++block)
        {
            fill (buffer, position);
            ScopedAllocationCount count;
            instance->processBlock (buffer, midi);
            allocations += count.allocations();
        }

        EXPECT_EQ (allocations, 0u) << c.rate << " Hz, blocks of " << c.block;
        EXPECT_GT (buffer.getMagnitude (0, c.block), 0.0f);
        instance->releaseResources();
    }
}

// The host's Bypass, switched through the parameter the binding adds, as a host's bypass button switches it.
TEST (BundleAudio, HostBypassPassesTheInputThroughAndDenoisingResumesAfterIt)
{
    constexpr int blockSize = 480;
    auto instance = loadBuiltBundle (48000, blockSize);
    ASSERT_NE (instance, nullptr);
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    instance->prepareToPlay (48000, blockSize);

    // Steady rumble, which RNNoise takes far down; with Clean at 0 the gate never mutes, so what comes out is
    // RNNoise's work, not the gate's silence.
    auto* clean = instance->getParameters()[0];
    ASSERT_EQ (clean->getName (32), "Clean");
    clean->setValueNotifyingHost (0.0f);
    const auto noise = TestSignals::rumble (48000, 0.05f, 21);
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    // Runs `count` blocks; returns the output's mean level relative to the input's over the last half of them, in dB.
    const auto run = [&] (int count, bool expectPassedThrough)
    {
        double inputLevel = 0.0, outputLevel = 0.0;

        for (int block = 0; block < count; ++block)
        {
            for (int i = 0; i < blockSize; ++i, ++position)
                for (int channel = 0; channel < 2; ++channel)
                    input.setSample (channel, i, noise[(size_t) (position + 5000 * channel) % noise.size()]);

            buffer.makeCopyOf (input, true);
            instance->processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto passedThrough = std::equal (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize,
                                                       input.getReadPointer (channel));
                EXPECT_EQ (passedThrough, expectPassedThrough) << "block " << block << ", channel " << channel;

                if (block >= count / 2)
                {
                    inputLevel += TestSignals::rms (input.getReadPointer (channel), blockSize);
                    outputLevel += TestSignals::rms (buffer.getReadPointer (channel), blockSize);
                }
            }
        }

        return 20.0 * std::log10 (std::max (outputLevel, 1e-12) / inputLevel);
    };

    // Far below the input, yet not the silence of a stream that has stopped.
    const auto expectDenoised = [] (double level)
    {
        EXPECT_LT (level, -20.0);
        EXPECT_GT (level, -120.0);
    };

    expectDenoised (run (100, false));

    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (run (50, true), 0.0);

    bypass->setValueNotifyingHost (0.0f);
    expectDenoised (run (100, false));

    instance->releaseResources();
}

// A damaged recording or a glitching plug-in upstream: a tenth of a second of huge samples on the left.
TEST (BundleAudio, ABurstOfHugeSamplesInOneChannelLeavesNoTrace)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto instance = loadBuiltBundle (rate, 512);
        ASSERT_NE (instance, nullptr);
        ASSERT_EQ (instance->getParameters()[3]->getName (32), "Mono");
        const auto input = HostileInput::noisySpeech (rate);
        const auto reference = processOpenAndSeparate (*instance, rate, input);

        for (const auto& burst : HostileInput::bursts)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, burst of " + burst.name);
            const auto output = processOpenAndSeparate (*instance, rate, HostileInput::withBurst (input, rate, burst.value));
            HostileInput::expectLivedThroughTheBurst (output, reference, rate);
        }
    }
}

// Rates no host uses come out silent, as a rate of 0 does, instead of sizing the chain for millions of samples.
TEST (BundleAudio, RatesOutsideTheRangeComeOutSilent)
{
    for (const auto& c : HostileInput::rates)
    {
        auto instance = loadBuiltBundle (c.rate, 512);
        ASSERT_NE (instance, nullptr);
        const auto output = processOpenAndSeparate (*instance, c.rate,
                                                    HostileInput::noisySpeech (48000, HostileInput::samplesFor (c.rate)));
        EXPECT_EQ (HostileInput::isSilent (output), ! c.accepted) << c.rate << " Hz";
    }
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(_WIN32)
// Under a shell limit or in a container that grants no 8 GiB of address space per channel, the plug-in still
// denoises, to the very same bits.
TEST (BundleAudio, UnderAnAddressSpaceLimitItDenoisesToTheSameBits)
{
    auto instance = loadBuiltBundle (44100, 512);
    ASSERT_NE (instance, nullptr);
    const auto input = HostileInput::noisySpeech (44100);
    const auto unlimited = processOpenAndSeparate (*instance, 44100, input);
    ASSERT_GT (unlimited.getMagnitude (0, unlimited.getNumSamples()), 0.01f);

    const AddressSpace::ScopedLimit limit (AddressSpace::gibibyte);
    const auto limited = processOpenAndSeparate (*instance, 44100, input);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (std::equal (limited.getReadPointer (channel), limited.getReadPointer (channel) + limited.getNumSamples(),
                                 unlimited.getReadPointer (channel))) << "channel " << channel;
}
#endif
