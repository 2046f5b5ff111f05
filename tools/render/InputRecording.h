#pragma once

#include "AudioSource.h"
#include "WatchedInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
// The input as the renderer reads it: the audio the file holds, whatever its header claims. An uncompressed file's
// length is what its header claims, cut to what the file's size holds; a compressed file is read until its decoder
// runs out, and its audio ends where its sound did then.
class InputRecording : public AudioSource
{
public:
    // Opens the file and checks what its header says; throws RenderError when it is missing, not a regular file, not
    // audio JUCE can read, neither mono nor stereo, at a rate the plug-in does not take, in a bit depth its format
    // cannot store, or holding no audio.
    explicit InputRecording (const juce::File& file);

    const SourceFormat& format() const noexcept override { return described; }

    // Samples from the start up to the end of the audio, as far as reading has found it: it can only shrink.
    juce::int64 length() const noexcept { return held; }

    juce::int64 knownLength() const noexcept override { return held; }

    // What the header said.
    juce::int64 claimedLength() const noexcept override { return claimed; }

    // Reads on from where the last read ended; what lies past the end comes out silent.
    int read (juce::AudioBuffer<float>& block, int num) override;

    // Throws RenderError unless `file` is a regular file the user can read: a pipe or a device would block or never
    // end where its header says.
    static void checkReadable (const juce::File& file);

private:
    void checkHeader() const;
    juce::int64 samplesStored();
    void watchForEnd (const juce::AudioBuffer<float>& block, juce::int64 start, int num);

    juce::File file;
    juce::AudioFormatManager formats;
    WatchedInputStream* stream = nullptr; // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> reader;
    SourceFormat described;
    juce::int64 claimed = 0, held = 0, position = 0;
    bool lookingForEnd = false;
};
} // namespace render
