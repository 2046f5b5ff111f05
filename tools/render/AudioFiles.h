#pragma once

#include "AudioSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The files the renderer writes through JUCE: WAV, AIFF or FLAC (see MediaFiles for the rest).
namespace render
{
// WAV, AIFF or FLAC, by the name's extension.
bool isPcmFile (const juce::File& output);

// Throws RenderError unless `output` is a file the renderer may write: a name whose format it writes in an existing
// folder, not the input itself (also through a link), and, when it exists, a regular file the user could write.
void checkOutput (const juce::File& input, const juce::File& output);

// Throws RenderError when `output`'s format cannot hold `numSamples` samples of `numChannels` channels at `bitDepth`
// bits. WAV past 4 GiB is written as RF64.
void checkOutputSize (const juce::File& output, juce::int64 numSamples, int numChannels, int bitDepth);

// The input's bit depth when the output format can hold it, else the nearest it can; compressed input gets 24 bits.
int outputBitDepth (const SourceFormat& input, const juce::File& output);

// A writer for `destination` in the PCM format `output`'s extension names, with the input's rate and channels.
std::unique_ptr<AudioSink> createPcmWriter (const juce::File& output, const juce::File& destination, const SourceFormat& input);
} // namespace render
