#include "AddressSpace.h"
#include "AllocationCounter.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// Voiced speech over a low rumble, a different stretch of it on every channel: something RNNoise keeps.
const std::vector<float>& noisySpeech()
{
    static const auto signal = TestSignals::mix (TestSignals::voicedSpeech (480000, 0.5f),
                                                 TestSignals::rumble (480000, 0.02f, 9));
    return signal;
}

void fillWithSignal (juce::AudioBuffer<float>& buffer, int& position)
{
    const auto& signal = noisySpeech();

    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, signal[(size_t) (position + 12345 * channel) % signal.size()]);
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

void set (HushlingAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A processor with the given layout, prepared as a host prepares it; Clean 0 keeps the gate open.
struct Stream
{
    Stream (double sampleRate, int blockSize, int channels = 2, float clean = 0.0f)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout ({ { set }, { set } });
        ::set (processor, cleanID, clean);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::AudioBuffer<float> process (int numSamples)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);
        fillWithSignal (buffer, position);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    HushlingAudioProcessor processor;
    int position = 0;
};
} // namespace

TEST (Chain, EngineFramesFollowTheRateRatio)
{
    struct Case { double rate; int block; int engineFrames; };
    const Case cases[] { { 44100, 512, 557 }, { 44100, 480, 522 }, { 44100, 441, 480 }, { 48000, 512, 512 },
                         { 48000, 1, 1 },     { 96000, 512, 256 },  { 22050, 512, 1114 }, { 32000, 441, 661 } };

    for (const auto& c : cases)
    {
        Stream stream (c.rate, c.block);
        EXPECT_EQ (stream.processor.engineFramesFor (c.block), c.engineFrames) << c.rate << " Hz, " << c.block;
    }
}

TEST (Chain, CleanAndSpeedBecomeThresholdAndGracePeriod)
{
    struct Case { float speed; std::uint32_t grace; };
    const Case cases[] { { 100, 0 }, { 0, 500 }, { 60, 199 }, { 80, 99 }, { 90, 50 }, { 96, 20 }, { 99, 4 } };

    for (const auto& c : cases)
        EXPECT_EQ (HushlingAudioProcessor::vadGracePeriodFor (c.speed), c.grace) << "Speed " << c.speed;

    EXPECT_EQ (HushlingAudioProcessor::vadThresholdFor (60.0f), 0.6f);
    EXPECT_EQ (HushlingAudioProcessor::vadThresholdFor (0.0f), 0.0f);
    EXPECT_EQ (HushlingAudioProcessor::vadThresholdFor (100.0f), 1.0f);
}

TEST (Chain, AfterPrepareCleanAndSpeedClimbOverTheFirstBlocks)
{
    Stream stream (44100, 512, 2, 60.0f);
    const float cleanPerBlock[] { 15, 30, 45, 60, 60 };
    const float speedPerBlock[] { 25, 50, 75, 100, 100 };
    const std::uint32_t gracePerBlock[] { 375, 250, 125, 0, 0 };

    for (int block = 0; block < 5; ++block)
    {
        stream.process (512);
        const auto clean = stream.processor.hushling.smoothedClean.getCurrentValue();
        const auto speed = stream.processor.hushling.smoothedSpeed.getCurrentValue();
        EXPECT_EQ (clean, cleanPerBlock[block]) << "block " << block;
        EXPECT_EQ (speed, speedPerBlock[block]) << "block " << block;
        EXPECT_EQ (HushlingAudioProcessor::vadGracePeriodFor (speed), gracePerBlock[block]);
    }

    EXPECT_NEAR (HushlingAudioProcessor::vadThresholdFor (15.0f), 0.15f, 1e-7f);
}

TEST (Chain, AnEmptyBlockAdvancesCleanAndSpeedAndTouchesNothing)
{
    Stream stream (44100, 512, 2, 60.0f);
    auto empty = stream.process (0);

    EXPECT_EQ (empty.getNumSamples(), 0);
    EXPECT_EQ (stream.processor.hushling.smoothedClean.getCurrentValue(), 15.0f);
    EXPECT_TRUE (stream.processor.hushling.smoothedFilter.isSmoothing()); // no sample filtered, no Filter draw
}

TEST (Chain, OnlyTheFirstBlockAt44100With512IsSilent)
{
    Stream stream (44100, 512);

    EXPECT_EQ (peak (stream.process (512)), 0.0f);

    for (int block = 1; block < 6; ++block)
        EXPECT_GT (peak (stream.process (512)), 0.0f) << "block " << block;
}

TEST (Chain, MonoFoldsTheLowCutChannelsToTheirAverage)
{
    // Two streams alike but for Mono: both channels of the folded one carry (L + R) / 2 of what the other's channels
    // came out as, low-cut included. Filter moves at block 4, so for two samples channel 0's filter runs at other
    // cutoffs than channel 1's: a fold before the low-cut would leave the channels unequal there.
    Stream folded (48000, 480);
    Stream separate (48000, 480);
    set (separate.processor, monoID, 0.0f);

    for (int block = 0; block < 8; ++block)
    {
        if (block == 4)
            for (auto* stream : { &folded, &separate })
                set (stream->processor, filterID, 500.0f);

        const auto on = folded.process (480);
        const auto off = separate.process (480);

        // RNNoise's own delay makes the very first frame silent on both channels: look past it.
        if (block > 0)
        {
            ASSERT_FALSE (std::equal (off.getReadPointer (0), off.getReadPointer (0) + 480, off.getReadPointer (1)))
                << "Mono off keeps the channels apart, block " << block;
        }

        for (int i = 0; i < 480; ++i)
        {
            const auto average = (off.getSample (0, i) + off.getSample (1, i)) / 2.0f;
            ASSERT_EQ (on.getSample (0, i), average) << "block " << block << ", sample " << i;
            ASSERT_EQ (on.getSample (1, i), average) << "block " << block << ", sample " << i;
        }
    }
}

TEST (Chain, At48kHzEachConverterTakesOneSampleForEachItMakes)
{
    // At 48 kHz the converters run at a speed ratio of exactly 1: every block's samples go in and come out one for
    // one, and nothing is left over at a block's end. A converter that took one sample more or less than it made
    // would drop or repeat samples where blocks end, and so make the output depend on how the host cuts the
    // stream. Blocks that are whole frames have no queueing delay in the engine, so here nothing else does.
    Stream even (48000, 1440);
    Stream uneven (48000, 1440);
    std::vector<float> evenOutput, unevenOutput;

    const auto append = [] (std::vector<float>& output, const juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                output.push_back (block.getSample (channel, i));
    };

    for (int block = 0; block < 21; ++block)
        append (evenOutput, even.process (480));

    for (const int length : { 960, 480, 1440, 480, 960, 1440, 960, 480, 1440, 480, 480, 480 })
        append (unevenOutput, uneven.process (length));

    ASSERT_EQ (unevenOutput.size(), evenOutput.size());
    EXPECT_EQ (unevenOutput, evenOutput);
    EXPECT_GT (*std::max_element (evenOutput.begin(), evenOutput.end()), 0.01f);
}

TEST (Chain, MonoOnOneChannelChangesNothing)
{
    Stream monoOn (44100, 512, 1);
    Stream monoOff (44100, 512, 1);
    set (monoOff.processor, monoID, 0.0f);

    for (int block = 0; block < 8; ++block)
    {
        const auto on = monoOn.process (512);
        const auto off = monoOff.process (512);
        ASSERT_TRUE (std::equal (on.getReadPointer (0), on.getReadPointer (0) + 512, off.getReadPointer (0)));
    }
}

TEST (Chain, EachChannelKeepsItsOwnConvertersAndFilter)
{
    // Identical channels through separate per-channel state come out identical; shared state would not.
    Stream stream (44100, 300);
    set (stream.processor, monoID, 0.0f);
    juce::Random random (3);

    for (int block = 0; block < 12; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 300);
        for (int i = 0; i < 300; ++i)
        {
            const auto sample = 0.3f * (random.nextFloat() - 0.5f);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        juce::MidiBuffer midi;
        stream.processor.processBlock (buffer, midi);
        ASSERT_TRUE (std::equal (buffer.getReadPointer (0), buffer.getReadPointer (0) + 300, buffer.getReadPointer (1)))
            << "block " << block;
    }
}

TEST (Chain, ABlockLongerThanAnnouncedComesOutAsInAnnouncedBlocks)
{
    Stream longBlocks (44100, 512);
    Stream announcedBlocks (44100, 512);

    for (int block = 0; block < 4; ++block)
    {
        const auto whole = longBlocks.process (2048);

        for (int section = 0; section < 4; ++section)
        {
            const auto part = announcedBlocks.process (512);
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_TRUE (std::equal (part.getReadPointer (channel), part.getReadPointer (channel) + 512,
                                         whole.getReadPointer (channel, section * 512)))
                    << "block " << block << ", section " << section;
        }
    }
}

TEST (Chain, OddBlocksAt44100ReadNothingPastTheirSamples)
{
    // Every host channel lives in a heap array of exactly its block's length, and blocks of the announced size fill
    // the work buffers to the end of their allocation, so the AddressSanitizer build catches any read past the host's
    // samples or past the valid 48 kHz samples, the one the return conversion may take beyond a block included.
    for (const int announced : { 513, 777, 1023, 1999 })
    {
        Stream stream (44100, announced);
        int position = 0;

        for (const int length : { announced, announced, announced, announced + 1000, 1, 37, announced })
        {
            std::vector<std::unique_ptr<float[]>> channels;
            std::vector<float*> pointers;

            for (int channel = 0; channel < 2; ++channel)
            {
                channels.push_back (std::make_unique<float[]> ((size_t) length));
                pointers.push_back (channels.back().get());
            }

            juce::AudioBuffer<float> block (pointers.data(), 2, length);
            fillWithSignal (block, position);
            juce::MidiBuffer midi;
            stream.processor.processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (channel, i)));
        }
    }
}

TEST (Chain, OutputRecoversAfterNonFiniteInput)
{
    Stream stream (48000, 480);

    for (int block = 0; block < 20; ++block)
        stream.process (480);

    juce::AudioBuffer<float> poisoned (2, 480);
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    for (int i = 0; i < 480; ++i)
        for (int channel = 0; channel < 2; ++channel)
            poisoned.setSample (channel, i, bad[(i + channel) % 3]);

    juce::MidiBuffer midi;
    stream.processor.processBlock (poisoned, midi);

    for (int block = 0; block < 50; ++block)
    {
        const auto out = stream.process (480);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 480; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (channel, i))) << "block " << block;
    }

    EXPECT_GT (peak (stream.process (480)), 0.01f);
}

TEST (Chain, OutsideAPreparedStreamBlocksComeOutSilent)
{
    struct Case
    {
        const char* name;
        std::function<void (HushlingAudioProcessor&)> setUp;
        int channels;
    };

    const Case cases[] {
        { "before prepare", [] (HushlingAudioProcessor&) {}, 2 },
        { "after release", [] (HushlingAudioProcessor& p) { p.prepareToPlay (48000, 512); p.releaseResources(); }, 2 },
        { "zero sample rate", [] (HushlingAudioProcessor& p) { p.prepareToPlay (0, 512); }, 2 },
        { "negative sample rate", [] (HushlingAudioProcessor& p) { p.prepareToPlay (-44100, 512); }, 2 },
        { "fewer channels than prepared", [] (HushlingAudioProcessor& p) { p.prepareToPlay (48000, 512); }, 1 },
        { "more channels than prepared", [] (HushlingAudioProcessor& p) { p.prepareToPlay (48000, 512); }, 3 },
    };

    for (const auto& c : cases)
    {
        HushlingAudioProcessor processor;
        c.setUp (processor);

        juce::AudioBuffer<float> buffer (c.channels, 512);
        buffer.clear();
        for (int channel = 0; channel < c.channels; ++channel)
            buffer.setSample (channel, 10, 0.5f);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (peak (buffer), 0.0f) << c.name;
    }
}

TEST (Chain, CreatedAndDestroyedWithoutPreparingHoldsNoEngineOrConverters)
{
    HushlingAudioProcessor processor;
    EXPECT_EQ (processor.denoiser, nullptr);
    EXPECT_EQ (processor.resamplerIn[0], nullptr);
    EXPECT_EQ (processor.resamplerOut[1], nullptr);

    processor.prepareToPlay (44100, 512);
    EXPECT_NE (processor.denoiser, nullptr);
    processor.releaseResources();
    EXPECT_EQ (processor.denoiser, nullptr);
    EXPECT_EQ (processor.resamplerIn[1], nullptr);
}

TEST (Chain, ProcessingAllocatesNothingFromTheFirstBlockOn)
{
    struct Case { double rate; int block; };
    const Case cases[] { { 44100, 512 }, { 44100, 37 }, { 48000, 64 }, { 48000, 480 }, { 96000, 1024 }, { 96000, 333 } };

    for (const auto& c : cases)
    {
        // Everything is sized in prepareToPlay, the engine's queues and pools included.
        Stream stream (c.rate, c.block, 2, 60.0f);
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        std::size_t allocations = 0;

        for (int block = 0; block < 300; ++block)
        {
            fillWithSignal (buffer, stream.position);
            // Host automation arrives on the audio thread, right before the block.
            ScopedAllocationCount count;
            set (stream.processor, cleanID, (float) (block % 100));
            stream.processor.processBlock (buffer, midi);
            allocations += count.allocations();
        }

        EXPECT_EQ (allocations, 0u) << c.rate << " Hz, blocks of " << c.block;
    }
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(_WIN32)
// A state needs 8 GiB of address space and 64 KiB more, or some 20 MiB: 8 MiB beyond 8 GiB makes the first channel's
// and not the second's. The chain then stays silent and says why, so that a tool can report it.
TEST (Chain, ADenoiserThatCannotBeMadeLeavesItSilentAndSaysSo)
{
    HushlingAudioProcessor processor;
    {
        const AddressSpace::ScopedLimit limit (8 * AddressSpace::gibibyte + 8 * AddressSpace::mebibyte);
        processor.prepareToPlay (48000, 512);
    }
    EXPECT_TRUE (processor.chain.couldNotMakeDenoiser());

    juce::AudioBuffer<float> buffer (2, 512);
    int position = 0;
    juce::MidiBuffer midi;

    for (int block = 0; block < 10; ++block)
    {
        fillWithSignal (buffer, position);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (peak (buffer), 0.0f);
    }

    processor.prepareToPlay (48000, 512);
    EXPECT_FALSE (processor.chain.couldNotMakeDenoiser());

    // Refusing a stream is not failing to make a denoiser.
    processor.prepareToPlay (0, 512);
    EXPECT_FALSE (processor.chain.couldNotMakeDenoiser());
}
#endif
