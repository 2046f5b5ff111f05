// Runs processBlock over a fixed stretch of stereo speech at one host rate and block size, for callgrind: its
// instruction counts repeat exactly on a busy machine, where timings do not. scripts/count-instructions.sh runs
// it and sets the chain's count against the count of the RNNoise calls inside it.
#include "PluginProcessor.h"
#include "TestSignals.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <sample rate> <block size> <seconds of audio>\n", argv[0]);
        return 2;
    }

    const auto sampleRate = std::atof (argv[1]);
    const auto blockSize = std::atoi (argv[2]);
    const auto seconds = std::atof (argv[3]);

    if (sampleRate <= 0.0 || blockSize <= 0 || seconds <= 0.0)
    {
        std::fprintf (stderr, "%s: the rate, block size and length must be positive\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto length = (std::size_t) (sampleRate * seconds);
    const auto left = TestSignals::mix (TestSignals::voicedSpeech (length, 0.5f), TestSignals::rumble (length, 0.02f, 3));
    const auto right = TestSignals::rumble (length, 0.05f, 4);

    HushlingAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (std::size_t start = 0; start + (std::size_t) blockSize <= length; start += (std::size_t) blockSize)
    {
        buffer.copyFrom (0, 0, left.data() + start, blockSize);
        buffer.copyFrom (1, 0, right.data() + start, blockSize);
        processor.processBlock (buffer, midi);
    }

    return 0;
}
