#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Spoken sentences with pauses, in room noise, for measuring how well a recording is denoised.
struct NoisySpeech
{
    juce::AudioBuffer<float> speech; // the clean speech alone, half a second of silence before and after
    juce::AudioBuffer<float> noisy;  // the same with room noise some 35 dB below the speech's peak
};

// `numChannels` channels carry the same speech, each in noise of its own. Empty (and the test failed) without espeak-ng.
NoisySpeech makeNoisySpeech (double sampleRate, int numChannels = 1);

struct Denoising
{
    double noiseReductionDb = 0.0; // noise energy in the pauses, before over after
    double speechChangeDb = 0.0;   // speech energy in the spoken frames, after over before
    int pauseFrames = 0;           // 10 ms frames without speech within 100 ms either side
};

// Compares channel `channel` of `cleaned`, lined up sample for sample with `recording`, to what went in.
Denoising measureDenoising (const NoisySpeech& recording, const float* cleaned, int channel, double sampleRate);
