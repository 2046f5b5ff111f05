/*
 * Plays a host's audio thread. The constructor prepares the processor at 48 kHz with 480-sample
 * blocks before the thread starts, and the destructor stops the loop and joins before releasing
 * resources, so processBlock never overlaps prepare or release. Each pass fills two channels with
 * noise in [-0.1, 0.1) from seed 1, processes them, counts the block and sleeps 1 ms.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

// The host's audio thread: prepares the processor and feeds it blocks of low noise until destroyed.
class BackgroundAudio
{
public:
    explicit BackgroundAudio (juce::AudioProcessor& processorToRun) : processor (processorToRun)
    {
        processor.prepareToPlay (48000.0, 480);
        thread = std::thread ([this] { run(); });
    }

    ~BackgroundAudio()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    // Atomic, so any thread may read it while blocks run.
    int blocksProcessed() const { return blocks; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        juce::Random noise (1);

        while (running)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, noise.nextFloat() * 0.2f - 0.1f);

            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
