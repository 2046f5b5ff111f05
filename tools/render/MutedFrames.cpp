/*
 * Keeps a running peak for each fixed-length frame, one list for the input and one for the output,
 * then compares the two lists. Blocks may come in any size and in separate calls for input and
 * output, because each sample's frame follows from its absolute position in the file, not from the
 * block it came in.
 */
#include "MutedFrames.h"

#include <cmath>

namespace render
{
namespace
{
constexpr double framesPerSecond = 100.0;
// -120 dBFS: a gated frame leaves the low-cut filter ringing down for tens of milliseconds, so it is rarely exact zero.
constexpr float silence = 1.0e-6f;
} // namespace

// At 44.1 kHz, 44100 / 100 rounds to 441 samples a frame; the floor of 1 keeps the division in
// addPeaks from ever being by zero.
MutedFrames::MutedFrames (double sampleRate)
    : frameLength (juce::jmax (1, (int) std::lround (sampleRate / framesPerSecond)))
{
}

void MutedFrames::addInput (const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position)
{
    addPeaks (inputPeaks, frameLength, block, start, num, position);
}

void MutedFrames::addOutput (const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position)
{
    addPeaks (outputPeaks, frameLength, block, start, num, position);
}

double MutedFrames::share() const
{
    int heard = 0, muted = 0;

    for (size_t frame = 0; frame < inputPeaks.size(); ++frame)
    {
        if (inputPeaks[frame] < silence)
            continue;

        ++heard;
        // An input frame past the end of the output peaks counts as heard but not muted.
        if (frame < outputPeaks.size() && outputPeaks[frame] < silence)
            ++muted;
    }

    return heard > 0 ? (double) muted / heard : 0.0;
}

void MutedFrames::addPeaks (std::vector<float>& peaks, int frameLength,
                            const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position)
{
    for (int i = 0; i < num; ++i)
    {
        // Example: with 441-sample frames, position 1000 plus i = 0 lands in frame 2; growing the
        // list with zeros lets any frame be reached first.
        const auto frame = (size_t) ((position + i) / frameLength);

        if (frame >= peaks.size())
            peaks.resize (frame + 1, 0.0f);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            peaks[frame] = juce::jmax (peaks[frame], std::abs (block.getSample (channel, start + i)));
    }
}
} // namespace render
