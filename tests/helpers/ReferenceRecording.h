#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A reproducible two-channel 48 kHz recording for comparing output against fingerprints taken from an earlier build.
// It is made with additions and multiplications only, no maths library, so that every platform and compiler makes
// the same samples: channel 0 is a pulse buzz through two vowel resonances, in syllables, with a second of hiss
// alone in the middle so that the voice gate closes and opens again; channel 1 is hiss throughout.
namespace ReferenceRecording
{
constexpr std::size_t length = 48000 * 3;

inline std::vector<std::vector<float>> make()
{
    std::uint32_t random = 12345;
    auto hiss = [&random] {
        random = random * 1664525u + 1013904223u;
        return (float) (random >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };

    struct Resonance
    {
        double a1, a2, y1 = 0.0, y2 = 0.0;

        double process (double x)
        {
            const double y = x + a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Poles at about 700 Hz and 1200 Hz.
    Resonance first { 1.97965, 0.988036 }, second { 1.96351, 0.988036 };
    std::vector<std::vector<float>> channels (2, std::vector<float> (length));
    std::size_t nextPulse = 0, period = 300;

    for (std::size_t i = 0; i < length; ++i)
    {
        const bool speaking = i < 57600 || i >= 105600;
        double pulse = 0.0;

        if (i == nextPulse)
        {
            pulse = 1.0;
            period = period >= 380 ? 300 : period + 4;
            nextPulse += period;
        }

        // Syllables of 200 ms: a triangle from 0 to 1 and back.
        const std::size_t phase = i % 9600;
        const double syllable = (double) (phase < 4800 ? phase : 9600 - phase) / 4800.0;
        const double voiced = first.process (pulse) * 0.004 + second.process (pulse) * 0.003;

        channels[0][i] = (float) (speaking ? voiced * syllable : 0.0) + 0.01f * hiss();
        channels[1][i] = 0.02f * hiss();
    }

    return channels;
}

// FNV-1a over the bits of the samples: equal fingerprints mean bit-identical output, signed zeros included.
inline std::uint64_t fingerprint (const std::vector<float>& samples, std::uint64_t hash = 14695981039346656037ull)
{
    for (const float sample : samples)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &sample, sizeof bits);

        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }

    return hash;
}
} // namespace ReferenceRecording
