#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Spoken sentences with pauses in room noise, for hosts that denoise a recording.
struct NoisySpeech
{
    juce::AudioBuffer<float> speech; // the clean speech alone, half a second of silence before and after
    juce::AudioBuffer<float> noisy;  // the same in room noise some 35 dB below the speech's peak
};

// `numChannels` channels carry the same speech, each in noise of its own. Empty (and the test failed) without
// espeak-ng.
NoisySpeech makeNoisySpeech (double sampleRate, int numChannels = 1);
