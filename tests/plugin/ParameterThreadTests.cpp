/*
 * Runs an editor-like thread that changes all four parameters 2000 times while the test thread
 * keeps processing 256-sample stereo blocks, then checks that the last values set reach the
 * control state. The thread finishes by setting Clean, Speed and Filter to their maxima and Mono
 * off, so the expected end state is fixed however the two threads interleave.
 */
#include "Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The editor and the host change parameters on their own threads while the audio thread processes: the hand-over
// must be free of data races (this test runs under ThreadSanitizer) and every change must arrive.
TEST (ParameterHandOver, ChangesFromAnotherThreadWhileBlocksAreProcessed)
{
    HushlingAudioProcessor processor;
    processor.setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } });
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> changing { true };
    std::thread editor ([&]
    {
        // Fixed seeds make the values repeatable; the interleaving with the audio thread still
        // varies from run to run.
        juce::Random random (11);

        for (int change = 0; change < 2000; ++change)
            for (const auto* id : { &cleanID, &speedID, &filterID, &monoID })
                processor.parameters.getParameter (*id)->setValueNotifyingHost (random.nextFloat());

        for (const auto* id : { &cleanID, &speedID, &filterID })
            processor.parameters.getParameter (*id)->setValueNotifyingHost (1.0f);
        processor.parameters.getParameter (monoID)->setValueNotifyingHost (0.0f);

        // Clearing the atomic flag ends the processing loop only after the final values have been
        // set.
        changing = false;
    });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (5);

    auto processOneBlock = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (channel, i, 0.1f * (random.nextFloat() - 0.5f));
        processor.processBlock (buffer, midi);
    };

    while (changing)
        processOneBlock();

    editor.join();

    // After the join every change is in place. Eight more blocks, 2048 samples at 48 kHz, apply
    // the final targets and let the ramps finish before the current values are read.
    for (int block = 0; block < 8; ++block)
        processOneBlock();

    // A normalised 1 maps to the top of each range, so the end values are 100, 100 and 500.
    EXPECT_EQ (processor.hushling.smoothedClean.getCurrentValue(), 100.0f);
    EXPECT_EQ (processor.hushling.smoothedSpeed.getCurrentValue(), 100.0f);
    EXPECT_EQ (processor.hushling.smoothedFilter.getCurrentValue(), 500.0f);
    EXPECT_FALSE (processor.hushling.mono);
}
