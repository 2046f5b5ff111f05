#pragma once

#include "TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// What a damaged recording, a glitching plug-in upstream or a strange host hands over: a burst of huge samples in
// one channel of voiced speech in rumble, sample rates no host uses, and what the plug-in must make of them.
namespace HostileInput
{
struct Burst
{
    const char* name;
    float value;
};

inline const Burst bursts[] { { "1e16", 1e16f },
                              { "1e30", 1e30f },
                              { "largest", std::numeric_limits<float>::max() },
                              { "lowest", std::numeric_limits<float>::lowest() } };

constexpr double burstStart = 0.6, burstLength = 0.1, recovery = 1.0, length = 2.8; // seconds

// Two channels, each another stretch of the same voiced speech in rumble, made at 48 kHz and taken to the rate by
// linear interpolation, so that it sounds alike at every rate; `length` seconds unless said otherwise.
inline juce::AudioBuffer<float> noisySpeech (double sampleRate, int samples = 0)
{
    samples = samples > 0 ? samples : (int) (length * sampleRate);
    const auto ratio = TestSignals::sampleRate / sampleRate;
    const auto signalLength = (size_t) ((samples + 1) * ratio) + 20002;
    const auto signal = TestSignals::mix (TestSignals::voicedSpeech (signalLength, 0.5f),
                                          TestSignals::rumble (signalLength, 0.02f, 17));
    juce::AudioBuffer<float> buffer (2, samples);

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < samples; ++i)
        {
            const auto position = 20000.0 * channel + i * ratio;
            const auto index = (size_t) position;
            const auto fraction = (float) (position - (double) index);
            buffer.setSample (channel, i, signal[index] + fraction * (signal[index + 1] - signal[index]));
        }
    }

    return buffer;
}

// The burst, alternating in sign as a damaged stretch of samples tends to, on the first channel.
inline juce::AudioBuffer<float> withBurst (juce::AudioBuffer<float> buffer, double sampleRate, float value)
{
    const auto start = (int) (burstStart * sampleRate);

    for (int i = 0; i < (int) (burstLength * sampleRate); ++i)
        buffer.setSample (0, start + i, i % 2 == 0 ? value : -value);

    return buffer;
}

// `output` is the burst through the plug-in, `reference` the same input without it: no sample may be NaN or
// infinite, the second channel must not change at all, and from a second after the burst on the first channel must
// be denoised as it would have been without it.
inline void expectLivedThroughTheBurst (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference,
                                        double sampleRate)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* samples = output.getReadPointer (channel);
        const auto firstNotFinite = std::find_if (samples, samples + output.getNumSamples(),
                                                  [] (float s) { return ! std::isfinite (s); });
        EXPECT_EQ (firstNotFinite - samples, output.getNumSamples()) << "channel " << channel;
    }

    EXPECT_TRUE (std::equal (output.getReadPointer (1), output.getReadPointer (1) + output.getNumSamples(),
                             reference.getReadPointer (1)));

    // RNNoise's recurrent state makes the two runs differ in detail for good, so the level tells: as high as
    // without the burst, and not silent.
    const auto start = (int) ((burstStart + burstLength + recovery) * sampleRate);
    const auto count = (size_t) (output.getNumSamples() - start);
    const auto levelChange = 20.0 * std::log10 (TestSignals::rms (output.getReadPointer (0, start), count)
                                                / TestSignals::rms (reference.getReadPointer (0, start), count));
    EXPECT_LT (std::abs (levelChange), 1.0);
}
struct RateCase
{
    double rate;
    bool accepted;
};

// Rates no host uses around the range the plug-in runs at, and its ends.
inline const RateCase rates[] { { 1.0, false },      { 100.0, false },    { 7999.0, false }, { 8000.0, true },
                                { 768000.0, true }, { 768001.0, false }, { 1.0e7, false } };

// Half a second at the rate, or a few blocks where that is shorter: what the samples hold does not matter here.
inline int samplesFor (double rate)
{
    return std::clamp ((int) (rate / 2), 4096, 400000);
}

inline bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        if (buffer.findMinMax (channel, 0, buffer.getNumSamples()) != juce::Range<float>())
            return false;

    return true;
}
} // namespace HostileInput
