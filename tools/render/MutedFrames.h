#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace render
{
// Estimates how much of a recording came out silent, from the outside: the share of 10 ms frames whose output stays
// below -120 dBFS on every channel while the input there was above it. That is mostly the voice gate's muting, plus
// stretches where RNNoise removed everything by itself (about 14 % of the example even with the gate held open).
class MutedFrames
{
public:
    explicit MutedFrames (double sampleRate);

    // Samples [start, start + num) of `block` are the file's samples from `position` on.
    void addInput (const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position);
    void addOutput (const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position);

    // 0 to 1; 0 when the input was silent throughout.
    double share() const;

private:
    static void addPeaks (std::vector<float>& peaks, int frameLength,
                          const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position);

    int frameLength;
    std::vector<float> inputPeaks, outputPeaks;
};
} // namespace render
