/*
 * Decodes one audio stream of any FFmpeg-readable input into planar float blocks for the renderer.
 * The constructor opens the container, picks the stream, opens its decoder, checks the channels
 * and rate against the plug-in, and sets up a converter to planar float at the same rate and
 * layout. read copies samples out of the last converted frame and calls decodeMore for another
 * frame when it is used up, stopping at the stream's stated length when there is one. decodeMore
 * runs FFmpeg's send and receive loop and keeps flags for the input's end, so reads after the end
 * return 0 without calling FFmpeg again.
 */
#include "MediaReader.h"

#include "RenderError.h"

extern "C"
{
#include <libavutil/opt.h>
}

namespace render::media
{
namespace
{
// The audio stream numbered `number` among the audio streams, or the one FFmpeg would choose.
int findAudioStream (AVFormatContext& container, int number, const juce::String& name)
{
    // Below 0 takes FFmpeg's own choice; from 0 up only audio streams are counted, so with streams
    // video, audio, audio the number 1 gives index 2.
    if (number < 0)
    {
        const auto index = av_find_best_stream (&container, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0)
            throw RenderError ("the input has no audio stream: " + name);
        return index;
    }

    int seen = 0;
    for (unsigned int i = 0; i < container.nb_streams; ++i)
        if (container.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && seen++ == number)
            return (int) i;

    throw RenderError ("--stream " + juce::String (number) + " does not exist: the input has " + juce::String (seen)
                       + " audio stream(s), numbered from 0: " + name);
}
} // namespace

MediaReader::MediaReader (const juce::String& path, int streamNumber) : filePath (path)
{
    const auto name = path == "-" ? juce::String ("standard input") : path;
    AVFormatContext* opened = nullptr;

    if (const auto error = avformat_open_input (&opened, urlFor (path, false).toRawUTF8(), nullptr, nullptr); error < 0)
        throw RenderError (name + " is not a file of audio or video that FFmpeg reads (" + errorText (error) + ")");

    // A failed open frees the context itself, so the handle takes ownership only after success.
    container.reset (opened);

    if (const auto error = avformat_find_stream_info (container.get(), nullptr); error < 0)
        throw RenderError ("cannot read the input's streams (" + errorText (error) + "): " + name);

    audio = container->streams[findAudioStream (*container, streamNumber, name)];
    const auto* codec = avcodec_find_decoder (audio->codecpar->codec_id);

    if (codec == nullptr)
        throw RenderError ("no decoder for the input's " + juce::String (avcodec_get_name (audio->codecpar->codec_id))
                           + " audio: " + name);

    decoder.reset (avcodec_alloc_context3 (codec));
    avcodec_parameters_to_context (decoder.get(), audio->codecpar);
    // Lets the decoder read packet times in the stream's own time base.
    decoder->pkt_timebase = audio->time_base;

    if (const auto error = avcodec_open2 (decoder.get(), codec, nullptr); error < 0)
        throw RenderError ("cannot decode the input's audio (" + errorText (error) + "): " + name);

    const auto channels = decoder->ch_layout.nb_channels;
    const auto rate = (double) decoder->sample_rate;
    checkPluginTakes (channels, rate, name);

    SwrContext* resampler = nullptr;
    // Layout and rate are the same on both sides, so only the sample format changes and no
    // resampling takes place.
    swr_alloc_set_opts2 (&resampler, &decoder->ch_layout, AV_SAMPLE_FMT_FLTP, decoder->sample_rate,
                         &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    toFloat.reset (resampler);
    if (toFloat == nullptr || swr_init (toFloat.get()) < 0)
        throw RenderError ("cannot convert the input's audio to float: " + name);

    described.sampleRate = rate;
    described.numChannels = channels;
    described.bitDepth = av_get_exact_bits_per_sample (audio->codecpar->codec_id); // PCM's; 0 for compressed audio
    described.formatName = juce::String (container->iformat->name) + " (" + avcodec_get_name (audio->codecpar->codec_id) + ")";

    // A container that states its stream's length ends the audio there, past the decoder's padding.
    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0)
        limit = av_rescale_q (audio->duration, audio->time_base, AVRational { 1, decoder->sample_rate });
}

int MediaReader::read (juce::AudioBuffer<float>& block, int num)
{
    // The whole requested range is zeroed first, so a short read leaves silence after the returned
    // count.
    block.clear (0, num);
    int got = 0;

    while (got < num)
    {
        // A new frame is decoded only when the current one is used up; false from decodeMore means
        // the input is exhausted.
        if (decodedStart == decodedEnd && ! decodeMore())
            break;

        // With a known length, reading never passes it: limit 48000, delivered 47000 and num 4096
        // give 1000; once delivered reaches limit the count is 0 and reading stops though decoded
        // samples remain.
        const auto wanted = limit >= 0 ? (int) std::min<juce::int64> (num - got, limit - delivered) : num - got;
        const auto count = std::min (wanted, decodedEnd - decodedStart);

        if (count <= 0)
            break;

        for (int channel = 0; channel < described.numChannels; ++channel)
            block.copyFrom (channel, got, decoded, channel, decodedStart, count);

        decodedStart += count;
        got += count;
        delivered += count;
    }

    return got;
}

// Decodes until a frame is ready; false once the decoder has given everything.
bool MediaReader::decodeMore()
{
    // Frames are drained first; EAGAIN means the decoder wants a packet, which is then read and
    // sent.
    while (! ended)
    {
        const auto received = avcodec_receive_frame (decoder.get(), frame.get());

        if (received == 0)
        {
            takeFrame();
            // A frame that converts to no samples is passed over rather than reported as ready.
            if (decodedEnd > 0)
                return true;
            continue;
        }

        if (received == AVERROR_EOF)
        {
            ended = true;
            break;
        }

        if (received != AVERROR (EAGAIN))
            throw RenderError ("cannot decode the input's audio (" + errorText (received) + "): " + filePath);

        // Once the end has been sent, EAGAIN cannot be answered with more packets, so it ends the
        // audio instead of looping.
        if (sentEnd)
        {
            ended = true;
            break;
        }

        // A damaged packet is skipped as players skip it; the file's end (or a cut in it) ends the audio.
        const auto readResult = av_read_frame (container.get(), packet.get());

        if (readResult < 0)
        {
            // End of file, an I/O error and invalid data all end the stream as a file end would,
            // so a cut file renders what it holds; any other read error throws.
            if (readResult != AVERROR_EOF && readResult != AVERROR (EIO) && readResult != AVERROR_INVALIDDATA)
                throw RenderError ("reading failed part-way (" + errorText (readResult) + "): " + filePath);

            // A null packet tells the decoder to give out the frames it still holds; sentEnd keeps
            // it from being sent twice.
            avcodec_send_packet (decoder.get(), nullptr);
            sentEnd = true;
            continue;
        }

        // Packets of other streams are only released.
        if (packet->stream_index == audio->index)
        {
            // The first audio packet's pts, or its dts when it has none, is kept so MediaWriter
            // can place the output's start at the same time.
            if (firstPacket == AV_NOPTS_VALUE)
                firstPacket = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            avcodec_send_packet (decoder.get(), packet.get());
        }

        av_packet_unref (packet.get());
    }

    return false;
}

void MediaReader::takeFrame()
{
    const auto samples = frame->nb_samples;

    // The buffer only grows to the largest frame seen; the valid part is tracked by decodedEnd,
    // not by the buffer's size.
    if (decoded.getNumSamples() < samples)
        decoded.setSize (described.numChannels, samples, false, false, true);

    auto* const* destination = decoded.getArrayOfWritePointers();
    // Converts straight into the JUCE buffer's channel arrays, which match the planar float layout
    // the converter was set up to give.
    const auto converted = swr_convert (toFloat.get(), reinterpret_cast<uint8_t**> (const_cast<float**> (destination)), samples,
                                        const_cast<const uint8_t**> (frame->extended_data), samples);
    av_frame_unref (frame.get());

    if (converted < 0)
        throw RenderError ("cannot convert the input's audio to float: " + filePath);

    // The read position restarts at the new frame; nothing of the old one is lost, since
    // decodeMore runs only once start has reached end.
    decodedStart = 0;
    decodedEnd = converted;
}
} // namespace render::media
