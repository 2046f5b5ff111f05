#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The files the renderer writes: WAV, AIFF or FLAC (see InputRecording for what it reads).
namespace render
{
// Throws RenderError unless `output` is a file the renderer may write: a .wav, .aif/.aiff or .flac name in an
// existing folder, and not the input itself (also through a link).
void checkOutput (const juce::File& input, const juce::File& output);

// The input's bit depth when the output format can hold it, else the nearest it can; Ogg Vorbis input gets 24 bits.
int outputBitDepth (const juce::AudioFormatReader& input, const juce::File& output);

// A writer for `destination` in the format `output`'s extension names, with the input's rate and channels.
std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& output,
                                                       const juce::File& destination,
                                                       const juce::AudioFormatReader& input);
} // namespace render
