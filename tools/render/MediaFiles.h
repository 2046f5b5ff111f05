#pragma once

#include "AudioSource.h"

#include <juce_core/juce_core.h>

#include <memory>

// The formats read and written through FFmpeg's libraries: compressed audio, video containers and pipes. Linux builds
// have them; Windows builds read and write only JUCE's formats (WAV, AIFF, FLAC, Ogg Vorbis in), and say so.
namespace render::media
{
bool available() noexcept;

// What an output may be named, for messages: the PCM formats and, where FFmpeg is built in, the rest.
juce::String writtenExtensions();

// An output name whose format is written through FFmpeg: compressed audio (.mp3, .m4a, .opus, .ogg) or a video
// container (.mp4, .mov, .m4v, .mkv, .webm, .avi).
bool writesFile (const juce::File& output);

// Opens `path` ("-" for standard input) and its default audio stream, or the audio stream numbered `stream` from 0.
// Throws RenderError when it cannot be read, holds no audio, has no such stream, or its audio is neither mono nor
// stereo or at a rate the plug-in does not take.
std::unique_ptr<AudioSource> openReader (const juce::String& path, int stream);

// A writer of `format` (an extension without its dot, or a --format name) to `destination` ("-" for standard output),
// with `input`'s rate and channels. A video container gets every other stream of a file `input` read, copied as it
// was, with the denoised audio in the place of the stream that was read.
std::unique_ptr<AudioSink> createWriter (const juce::String& format, const juce::String& destination, const AudioSource& input);
} // namespace render::media
