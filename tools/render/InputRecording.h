#pragma once

#include "WatchedInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
// The input as the renderer reads it: the audio the file holds, whatever its header claims. An uncompressed file's
// length is what its header claims, cut to what the file's size holds; a compressed file is read until its decoder
// runs out, and its audio ends where its sound did then.
class InputRecording
{
public:
    // Opens the file and checks what its header says; throws RenderError when it is missing, not a regular file, not
    // audio JUCE can read, neither mono nor stereo, at a rate the plug-in does not take, in a bit depth its format
    // cannot store, or holding no audio.
    explicit InputRecording (const juce::File& file);

    const juce::AudioFormatReader& format() const noexcept { return *reader; }

    // Samples from the start up to the end of the audio, as far as reading has found it: it can only shrink.
    juce::int64 length() const noexcept { return held; }

    // What the header said.
    juce::int64 claimedLength() const noexcept { return claimed; }

    // Reads samples [start, start + num) into the start of `block`; what lies past the end comes out silent. Throws
    // RenderError when the file cannot be read.
    void read (juce::AudioBuffer<float>& block, juce::int64 start, int num);

    // The rates the plug-in's converters take.
    static constexpr double lowestSampleRate = 8000.0, highestSampleRate = 768000.0;

private:
    void checkHeader() const;
    juce::int64 samplesStored();
    void watchForEnd (const juce::AudioBuffer<float>& block, juce::int64 start, int num);

    juce::File file;
    juce::AudioFormatManager formats;
    WatchedInputStream* stream = nullptr; // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 claimed = 0, held = 0;
    bool lookingForEnd = false;
};
} // namespace render
