/*
 * Lets the renderer hold FFmpeg demuxer, muxer, codec, packet, frame, resampler and FIFO objects
 * in unique_ptr. Each deleter hands FFmpeg's free function what it expects, and helpers turn
 * FFmpeg error codes and the "-" path into text.
 */
#pragma once

// The FFmpeg headers are C, so their declarations need C linkage.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <juce_core/juce_core.h>

#include <memory>

// FFmpeg's objects owned as unique_ptrs, freed by the function FFmpeg gives for each.
namespace render::media
{
// FFmpeg's free functions take T** so they can null the caller's pointer; passing the address of
// the deleter's local copy meets that signature.
template <typename T, void (*free) (T**)>
struct FreedBy
{
    void operator() (T* object) const
    {
        free (&object);
    }
};

inline void closeInput (AVFormatContext** context)
{
    avformat_close_input (context);
}

inline void closeOutput (AVFormatContext** context)
{
    // The muxer's AVIOContext must be closed before the context is freed, except for formats
    // flagged AVFMT_NOFILE.
    if (*context != nullptr && ! ((*context)->oformat->flags & AVFMT_NOFILE))
        avio_closep (&(*context)->pb);
    avformat_free_context (*context);
    *context = nullptr;
}

using InputContext = std::unique_ptr<AVFormatContext, FreedBy<AVFormatContext, closeInput>>;
using OutputContext = std::unique_ptr<AVFormatContext, FreedBy<AVFormatContext, closeOutput>>;
using CodecContext = std::unique_ptr<AVCodecContext, FreedBy<AVCodecContext, avcodec_free_context>>;
using Packet = std::unique_ptr<AVPacket, FreedBy<AVPacket, av_packet_free>>;
using Frame = std::unique_ptr<AVFrame, FreedBy<AVFrame, av_frame_free>>;
using Resampler = std::unique_ptr<SwrContext, FreedBy<SwrContext, swr_free>>;

struct FifoDeleter
{
    // av_audio_fifo_free takes a plain pointer, so FreedBy does not fit here.
    void operator() (AVAudioFifo* fifo) const { av_audio_fifo_free (fifo); }
};
using AudioFifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

inline juce::String errorText (int error)
{
    // The buffer is zero-filled and sized by FFmpeg's own maximum, so the text stays terminated.
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror (error, text, sizeof (text));
    return text;
}

// FFmpeg's own name for a path: standard input and output are its pipes.
inline juce::String urlFor (const juce::String& path, bool writing)
{
    return path == "-" ? juce::String (writing ? "pipe:1" : "pipe:0") : path;
}
} // namespace render::media
