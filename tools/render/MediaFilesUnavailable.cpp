// Windows builds carry no FFmpeg: the renderer reads and writes JUCE's formats there.

#include "MediaFiles.h"

#include "RenderError.h"

namespace render::media
{
namespace
{
// One message for both the reader and the writer, naming what this build handles instead.
const char* const unavailable = "this build reads WAV, AIFF, FLAC and Ogg Vorbis files and writes WAV, AIFF and FLAC "
                                "files only (the Linux build reads and writes compressed audio, video and pipes)";
}

// Each function here reports the FFmpeg formats as absent: no output name is written through
// FFmpeg, and making a reader or writer throws with the message above.
bool available() noexcept
{
    return false;
}

juce::String writtenExtensions()
{
    return ".wav, .aif, .aiff or .flac";
}

bool writesFile (const juce::File&)
{
    return false;
}

std::unique_ptr<AudioSource> openReader (const juce::String&, int)
{
    throw RenderError (unavailable);
}

std::unique_ptr<AudioSink> createWriter (const juce::String&, const juce::String&, const AudioSource&)
{
    throw RenderError (unavailable);
}
} // namespace render::media
