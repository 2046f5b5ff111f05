#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Reproducible 48 kHz test signals, nominally within ±1.0.
namespace TestSignals
{
constexpr double sampleRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

inline double rms (const float* samples, std::size_t length)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return length == 0 ? 0.0 : std::sqrt (sum / static_cast<double> (length));
}

// Steady white noise with the given RMS level.
inline std::vector<float> noise (std::size_t length, float rms, std::uint32_t seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> distribution (0.0f, rms);
    std::vector<float> samples (length);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

// Steady low rumble, like a fan or traffic: white noise through a one-pole low-pass, at the given RMS level.
inline std::vector<float> rumble (std::size_t length, float rms, std::uint32_t seed)
{
    auto samples = noise (length, 1.0f, seed);
    float lowPassed = 0.0f;
    for (auto& sample : samples)
        sample = lowPassed = 0.99f * lowPassed + sample;

    const auto scale = static_cast<float> (rms / TestSignals::rms (samples.data(), samples.size()));
    for (auto& sample : samples)
        sample *= scale;
    return samples;
}

// A voiced, speech-like signal: a gliding glottal pulse train through three vowel formants, in syllables of
// about 200 ms.
inline std::vector<float> voicedSpeech (std::size_t length, float peak)
{
    struct Resonator
    {
        double frequency, bandwidth, state1 = 0.0, state2 = 0.0;

        double process (double input)
        {
            const double radius = std::exp (-pi * bandwidth / sampleRate);
            const double output = input + 2.0 * radius * std::cos (2.0 * pi * frequency / sampleRate) * state1
                                  - radius * radius * state2;
            state2 = state1;
            state1 = output;
            return output * (1.0 - radius);
        }
    };

    Resonator formants[] = { { 730.0, 90.0 }, { 1090.0, 110.0 }, { 2440.0, 160.0 } };
    std::vector<float> samples (length);
    double phase = 0.0;
    double largest = 0.0;

    for (std::size_t i = 0; i < length; ++i)
    {
        const double time = static_cast<double> (i) / sampleRate;
        const double pitch = 140.0 + 30.0 * std::sin (2.0 * pi * 0.7 * time);
        phase += pitch / sampleRate;
        const double pulse = phase >= 1.0 ? 1.0 : 0.0;
        phase -= std::floor (phase);

        double voiced = 0.0;
        for (auto& formant : formants)
            voiced += formant.process (pulse);

        const double syllable = 0.5 - 0.5 * std::cos (2.0 * pi * 2.5 * time);
        samples[i] = static_cast<float> (voiced * syllable);
        largest = std::max (largest, std::abs (voiced * syllable));
    }

    for (auto& sample : samples)
        sample = static_cast<float> (sample * peak / largest);

    return samples;
}

// The sample-wise sum of two signals of equal length.
inline std::vector<float> mix (std::vector<float> first, const std::vector<float>& second)
{
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] += second[i];
    return first;
}
} // namespace TestSignals
