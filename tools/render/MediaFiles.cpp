/*
 * Maps output format names to the FFmpeg muxer and encoder that write them, and makes
 * FFmpeg-backed readers and writers. Names are matched case-insensitively against two tables:
 * audio formats that name a fixed encoder, and video containers that leave the encoder null so the
 * writer picks one from the stream it replaces. WAV sits in neither table; its PCM encoder follows
 * the input's bit depth. A video writer is handed the reader so it can reopen the same file and
 * copy its other streams, which a piped input cannot allow. FFmpeg's logging is silenced before
 * each reader or writer is made.
 */
#include "MediaFiles.h"

#include "MediaReader.h"
#include "MediaWriter.h"
#include "RenderError.h"

namespace render::media
{
namespace
{
// Pairs a lowercase extension or --format name with the muxer and encoder pair handed to
// MediaWriter.
struct Named
{
    const char* name;
    MediaWriter::Encoding encoding;
};

// Compressed audio, and the PCM formats, which only a pipe gets through FFmpeg (files get JUCE's writers).
const Named audioFormats[] = {
    { "mp3", { "mp3", "libmp3lame" } },
    { "m4a", { "ipod", "aac" } },
    { "opus", { "opus", "libopus" } },
    { "ogg", { "ogg", "libvorbis" } },
    { "flac", { "flac", "flac" } },
};

// Containers whose other streams are copied; the audio keeps its codec where the container and FFmpeg allow.
const Named videoFormats[] = {
    { "mp4", { "mp4", nullptr } },
    { "m4v", { "mp4", nullptr } },
    { "mov", { "mov", nullptr } },
    { "mkv", { "matroska", nullptr } },
    { "webm", { "webm", nullptr } },
    { "avi", { "avi", nullptr } },
};

// Linear search ignoring case, e.g. "MP3" finds the mp3 entry; null when no entry matches.
template <size_t size>
const Named* find (const Named (&formats)[size], const juce::String& name)
{
    for (const auto& format : formats)
        if (name.equalsIgnoreCase (format.name))
            return &format;
    return nullptr;
}

// The extension without its dot, e.g. "clip.MP4" gives "MP4"; empty when the file has no
// extension.
juce::String extensionOf (const juce::File& file)
{
    return file.getFileExtension().fromFirstOccurrenceOf (".", false, false);
}

// 32 bits gives float; 1 to 16 bits gives 16-bit integers; anything else, such as 24, 0 for
// compressed input, or 20, gives 24-bit integers.
const char* wavEncoder (int bitDepth)
{
    if (bitDepth == 32)
        return "pcm_f32le";
    return bitDepth > 0 && bitDepth <= 16 ? "pcm_s16le" : "pcm_s24le";
}

bool isFlac (const juce::String& name)
{
    return name.equalsIgnoreCase ("flac");
}
} // namespace

bool available() noexcept
{
    return true;
}

juce::String writtenExtensions()
{
    return ".wav, .aif, .aiff, .flac, .mp3, .m4a, .opus, .ogg, or for a video .mp4, .m4v, .mov, .mkv, .webm or .avi";
}

bool writesFile (const juce::File& output)
{
    const auto extension = extensionOf (output);
    // FLAC is in the table for pipes, but FLAC files go to JUCE's writer, so it is excluded here;
    // .wav and .aif are in neither table and give false.
    return (find (audioFormats, extension) != nullptr && ! isFlac (extension)) || find (videoFormats, extension) != nullptr;
}

std::unique_ptr<AudioSource> openReader (const juce::String& path, int stream)
{
    av_log_set_level (AV_LOG_QUIET);
    return std::make_unique<MediaReader> (path, stream);
}

std::unique_ptr<AudioSink> createWriter (const juce::String& format, const juce::String& destination, const AudioSource& input)
{
    av_log_set_level (AV_LOG_QUIET);

    if (format.equalsIgnoreCase ("wav"))
        return std::make_unique<MediaWriter> (MediaWriter::Encoding { "wav", wavEncoder (input.format().bitDepth) },
                                              destination, input.format(), nullptr);

    if (const auto* audio = find (audioFormats, format))
        return std::make_unique<MediaWriter> (audio->encoding, destination, input.format(), nullptr);

    if (const auto* video = find (videoFormats, format))
    {
        // Only a MediaReader can be reopened to copy the other streams; any other source makes the
        // cast null and gets a writer without copied streams.
        const auto* reader = dynamic_cast<const MediaReader*> (&input);

        if (reader != nullptr && reader->path() == "-")
            throw RenderError ("a video read from a pipe cannot be read again to copy its other streams; save it to a "
                               "file first, or write audio");

        return std::make_unique<MediaWriter> (video->encoding, destination, input.format(), reader);
    }

    throw RenderError ("no format named \"" + format + "\": use wav, flac, mp3, m4a, opus, ogg, mp4, m4v, mov, mkv, webm or avi");
}
} // namespace render::media
