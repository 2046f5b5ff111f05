/*
 * Builds the test recording: the spoken sentences at the given rate, with half a second of silence
 * on each side, cut down to whole 10 ms frames and copied into every channel. Each channel adds
 * its own room noise, seeded from its index.
 */
#include "NoisySpeech.h"

#include "Recordings.h"

NoisySpeech makeNoisySpeech (double sampleRate, int numChannels)
{
    const auto spoken = spokenSentences (sampleRate);
    if (spoken.getNumSamples() == 0)
        return {};

    const auto margin = (int) (0.5 * sampleRate);
    const auto frameLength = (int) (sampleRate / 100.0);
    // At 48 kHz with 100000 spoken samples: (100000 + 48000) / 480 * 480 = 147840, which trims the
    // trailing silence slightly.
    const auto length = (spoken.getNumSamples() + 2 * margin) / frameLength * frameLength;

    NoisySpeech recording;
    recording.speech.setSize (numChannels, length);
    recording.noisy.setSize (numChannels, length);
    recording.speech.clear();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        recording.speech.copyFrom (channel, margin, spoken, 0, 0, spoken.getNumSamples());
        recording.noisy.copyFrom (channel, 0, roomNoise (length, sampleRate, 0.01f, 1 + channel), 0, 0, length);
        recording.noisy.addFrom (channel, 0, recording.speech, channel, 0, length);
    }

    return recording;
}
