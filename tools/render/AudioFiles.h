#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The files the renderer writes: WAV, AIFF or FLAC (see InputRecording for what it reads).
namespace render
{
// Throws RenderError unless `output` is a file the renderer may write: a .wav, .aif/.aiff or .flac name in an
// existing folder, not the input itself (also through a link), and, when it exists, a regular file the user could
// write.
void checkOutput (const juce::File& input, const juce::File& output);

// Throws RenderError when `output`'s format cannot hold `numSamples` samples of `numChannels` channels at `bitDepth`
// bits. WAV past 4 GiB is written as RF64.
void checkOutputSize (const juce::File& output, juce::int64 numSamples, int numChannels, int bitDepth);

// The input's bit depth when the output format can hold it, else the nearest it can; Ogg Vorbis input gets 24 bits.
int outputBitDepth (const juce::AudioFormatReader& input, const juce::File& output);

// A writer for `destination` in the format `output`'s extension names, with the input's rate and channels.
std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& output,
                                                       const juce::File& destination,
                                                       const juce::AudioFormatReader& input);
} // namespace render
