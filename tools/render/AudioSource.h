#pragma once

#include "RenderError.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
// What a render needs to know about its input's audio before it starts.
struct SourceFormat
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitDepth = 0;        // of the stored samples; 0 for a compressed input, which has none of its own
    juce::String formatName; // as shown to the user
};

// The rates the plug-in's converters take, as it refuses every other.
constexpr double lowestSampleRate = 8000.0, highestSampleRate = 768000.0;

// Throws RenderError unless the plug-in takes audio of `numChannels` at `sampleRate`, naming the input as `name`.
inline void checkPluginTakes (int numChannels, double sampleRate, const juce::String& name)
{
    if (numChannels != 1 && numChannels != 2)
        throw RenderError ("the input has " + juce::String (numChannels)
                           + " channels; the plug-in takes mono or stereo only: " + name);

    if (! (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate))
        throw RenderError ("the input has a sample rate of " + juce::String (sampleRate) + " Hz; the plug-in takes "
                           + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz: " + name);
}

// The audio an input holds, read from the start to its end once.
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    virtual const SourceFormat& format() const noexcept = 0;

    // Reads the next `num` samples into the start of `block`; returns how many the input still had, fewer than `num`
    // only at its end. Throws RenderError when the input cannot be read.
    virtual int read (juce::AudioBuffer<float>& block, int num) = 0;

    // The length as far as it is known before reading on, for checks and progress; below 0 when unknown.
    virtual juce::int64 knownLength() const noexcept = 0;

    // What the input said its length was before reading; below 0 when its count was damaged or it said nothing.
    virtual juce::int64 claimedLength() const noexcept = 0;
};

// Where the denoised audio goes, in the order it comes.
class AudioSink
{
public:
    virtual ~AudioSink() = default;

    // Throws RenderError when writing fails.
    virtual void write (const juce::AudioBuffer<float>& block, int start, int num) = 0;

    // Completes the output once all audio is written; throws RenderError when it cannot.
    virtual void finish() = 0;

    // What the summary shows: the bit depth of a PCM output, or the encoding of a compressed one.
    virtual juce::String encoding() const = 0;
};
} // namespace render
