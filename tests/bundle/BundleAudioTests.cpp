#include "AllocationCounter.h"
#include "HostedBundle.h"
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
