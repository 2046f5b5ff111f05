/*
 * Encodes the denoised float blocks with FFmpeg and writes them into a container, alone or beside
 * every other stream of the input file. The constructor creates the output container, reopens the
 * input when streams are to be copied, picks and opens an encoder, mirrors the input's streams and
 * writes the header. write converts each block to the encoder's rate and sample format into a FIFO
 * and encodes every whole frame queued. finish flushes the converter, the FIFO and the encoder,
 * then, when copying, interleaves the held audio packets with the input's other packets in time
 * order before the trailer is written. The trailer is written only by finish, after the last
 * write.
 */
#include "MediaWriter.h"

#include "MediaReader.h"
#include "RenderError.h"

extern "C"
{
#include <libavutil/channel_layout.h>
}

namespace render::media
{
namespace
{
// Encoders with no fixed frame take the audio in blocks of this many samples.
constexpr int variableFrameSize = 4096;

// Turns a negative FFmpeg result into a RenderError carrying FFmpeg's own text; any other result
// passes.
void check (int result, const juce::String& what)
{
    if (result < 0)
        throw RenderError (what + " (" + errorText (result) + ")");
}

// The input's rate when the encoder takes it, else the nearest higher one it does (Opus runs at 48 kHz), else its
// highest.
int encoderRate (const AVCodec& codec, int inputRate)
{
    // No list means the encoder takes any rate. With a list of 8000, 16000 and 48000, an input of
    // 44100 gets 48000; an input above every listed rate gets the highest.
    if (codec.supported_samplerates == nullptr)
        return inputRate;

    int higher = 0, highest = 0;
    for (auto* rate = codec.supported_samplerates; *rate != 0; ++rate)
    {
        if (*rate == inputRate)
            return inputRate;
        if (*rate > inputRate && (higher == 0 || *rate < higher))
            higher = *rate;
        highest = std::max (highest, *rate);
    }
    return higher != 0 ? higher : highest;
}

// Transparent for speech: Opus at 64 kbit/s a channel, the older codecs at 96 (lossless encoders ignore it).
int64_t transparentBitRate (AVCodecID codec, int numChannels)
{
    // e.g. stereo MP3 gets 192000 bit/s and stereo Opus 128000.
    return (codec == AV_CODEC_ID_OPUS ? 64000 : 96000) * (int64_t) numChannels;
}

bool takes (const AVCodec& codec, AVSampleFormat format)
{
    // A null list counts as taking nothing; the list ends at AV_SAMPLE_FMT_NONE.
    for (auto* f = codec.sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

// Float where the encoder takes it; else 16 bits for a 16-bit input, else the encoder's widest.
AVSampleFormat encoderFormat (const AVCodec& codec, int bitDepth)
{
    // With no list, planar float is used, the format the converter's input already has.
    if (codec.sample_fmts == nullptr)
        return AV_SAMPLE_FMT_FLTP;

    for (const auto format : { AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT })
        if (takes (codec, format))
            return format;

    // e.g. an encoder taking S16 and S32 but no float gets S16 for a 16-bit input and S32 for a
    // 24-bit or compressed one (bit depth 0).
    if (bitDepth > 0 && bitDepth <= 16)
        for (const auto format : { AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P })
            if (takes (codec, format))
                return format;

    for (const auto format : { AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P })
        if (takes (codec, format))
            return format;

    return codec.sample_fmts[0];
}

// MP4, MOV, MP3's LAME header and Ogg record an encoder's priming for the decoder to drop, and Matroska records
// Opus's; elsewhere players play it.
bool recordsPriming (const AVOutputFormat& muxer, AVCodecID codec)
{
    // e.g. webm with Opus records the priming, webm with Vorbis does not, and avi never does.
    const juce::String name (muxer.name);
    const auto isMatroska = name == "matroska" || name == "webm";
    return ! (isMatroska && codec != AV_CODEC_ID_OPUS) && name != "avi";
}

// The codec the container's replaced stream had, when FFmpeg can encode it and the container holds it.
const AVCodec* codecFor (const MediaWriter::Encoding& encoding, const AVOutputFormat& muxer, const MediaReader* copyFrom)
{
    // A named encoder, as every audio format gives, is used as it is; video containers give none.
    if (encoding.encoder != nullptr)
        return avcodec_find_encoder_by_name (encoding.encoder);

    if (copyFrom != nullptr)
    {
        const auto id = copyFrom->stream().codecpar->codec_id;
        // The read stream's codec is kept only when the muxer says it can hold it and an audio
        // encoder for it exists; otherwise the muxer's default audio codec is used.
        if (avformat_query_codec (&muxer, id, FF_COMPLIANCE_NORMAL) == 1)
            if (const auto* codec = avcodec_find_encoder (id))
                if (codec->type == AVMEDIA_TYPE_AUDIO)
                    return codec;
    }

    return avcodec_find_encoder (muxer.audio_codec);
}
} // namespace

MediaWriter::MediaWriter (const Encoding& encoding, const juce::String& destination, const SourceFormat& input,
                          const MediaReader* copyFrom)
    : shownName (destination == "-" ? juce::String ("standard output") : destination)
{
    AVFormatContext* created = nullptr;
    check (avformat_alloc_output_context2 (&created, nullptr, encoding.muxer, nullptr),
           "FFmpeg has no " + juce::String (encoding.muxer) + " writer");
    container.reset (created);
    // The same input gives the same bytes: no random stream serials, no library version in the file.
    container->flags |= AVFMT_FLAG_BITEXACT;
    // Timestamps are written as given, so the offsets placed by placeStart are not shifted by the
    // muxer.
    container->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;

    if (copyFrom != nullptr)
    {
        AVFormatContext* opened = nullptr;
        // The input is opened a second time, apart from the reader, so its other streams can be
        // read from the start in finish while the reader keeps its own position.
        check (avformat_open_input (&opened, copyFrom->path().toRawUTF8(), nullptr, nullptr),
               "cannot read the input again to copy its other streams: " + copyFrom->path());
        source.reset (opened);
        check (avformat_find_stream_info (source.get(), nullptr), "cannot read the input's streams: " + copyFrom->path());
        replacedStream = copyFrom->streamIndex();
        timedBy = copyFrom;
    }

    const auto* codec = codecFor (encoding, *container->oformat, copyFrom);
    if (codec == nullptr)
        throw RenderError ("FFmpeg has no encoder for " + juce::String (encoding.muxer) + " audio: " + shownName);

    openEncoder (*codec, input);

    // Where the priming is played, it takes the place of the audio's first samples, so that the rest plays in time.
    if (! recordsPriming (*container->oformat, codec->id))
        primingToReplace = encodedSamples = encoder->initial_padding;
    // Streams are added after the encoder is opened, since the audio stream's parameters come from
    // it, and before the header, which fixes the stream list.
    addStreams();


    // Muxers flagged AVFMT_NOFILE handle their own output; the others get an I/O handle opened for
    // writing.
    if (! (container->oformat->flags & AVFMT_NOFILE))
        check (avio_open (&container->pb, urlFor (destination, true).toRawUTF8(), AVIO_FLAG_WRITE),
               "cannot write " + shownName);

    check (avformat_write_header (container.get(), nullptr), "cannot start writing " + shownName);
}

void MediaWriter::openEncoder (const AVCodec& codec, const SourceFormat& input)
{
    encoder.reset (avcodec_alloc_context3 (&codec));
    encoder->sample_rate = encoderRate (codec, (int) input.sampleRate);
    av_channel_layout_default (&encoder->ch_layout, input.numChannels);
    encoder->sample_fmt = encoderFormat (codec, input.bitDepth);
    encoder->time_base = AVRational { 1, encoder->sample_rate };
    encoder->bit_rate = transparentBitRate (codec.id, input.numChannels);
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;

    // A 4-byte format from a source that was not 32-bit records 24 bits of real resolution, e.g. a
    // 24-bit input written as S32, or a compressed input of bit depth 0.
    if (av_get_bytes_per_sample (encoder->sample_fmt) == 4 && input.bitDepth != 32)
        encoder->bits_per_raw_sample = 24;

    // Containers that keep codec setup in their header need the encoder to give it apart from the
    // packets.
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    check (avcodec_open2 (encoder.get(), &codec, nullptr),
           "cannot encode " + juce::String (codec.name) + " at " + juce::String (encoder->sample_rate) + " Hz for " + shownName);

    SwrContext* created = nullptr;
    // Takes planar float at the input rate and gives the encoder's format and rate, so a 44100 Hz
    // input bound for Opus is resampled to 48000 here.
    swr_alloc_set_opts2 (&created, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                         &encoder->ch_layout, AV_SAMPLE_FMT_FLTP, (int) input.sampleRate, 0, nullptr);
    converter.reset (created);
    if (converter == nullptr || swr_init (converter.get()) < 0)
        throw RenderError ("cannot convert the audio for " + juce::String (codec.name) + ": " + shownName);

    // Encoders with a fixed frame size are fed exactly that many samples; the FIFO starts with
    // room for one frame and grows as writes need.
    frameSize = encoder->frame_size > 0 ? encoder->frame_size : variableFrameSize;
    fifo.reset (av_audio_fifo_alloc (encoder->sample_fmt, input.numChannels, frameSize));
}

// The output's streams mirror the input's, the denoised audio where the read stream was.
void MediaWriter::addStreams()
{
    const auto addAudio = [this]
    {
        audioStream = avformat_new_stream (container.get(), nullptr);
        avcodec_parameters_from_context (audioStream->codecpar, encoder.get());
        audioStream->time_base = encoder->time_base;
    };

    if (source == nullptr)
    {
        addAudio();
        return;
    }

    for (unsigned int i = 0; i < source->nb_streams; ++i)
    {
        const auto* in = source->streams[i];

        // The read stream's place gets the new audio with its metadata and disposition, so the
        // output's streams keep the input's order; -1 in streamMap marks that its packets are not
        // copied.
        if ((int) i == replacedStream)
        {
            addAudio();
            av_dict_copy (&audioStream->metadata, in->metadata, 0);
            audioStream->disposition = in->disposition;
            streamMap.push_back (-1);
            continue;
        }

        auto* out = avformat_new_stream (container.get(), nullptr);
        check (avcodec_parameters_copy (out->codecpar, in->codecpar), "cannot copy a stream");
        // The tag is cleared so the new container chooses its own rather than one that fits only
        // the source's.
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        out->disposition = in->disposition;
        out->avg_frame_rate = in->avg_frame_rate;
        out->r_frame_rate = in->r_frame_rate;
        out->sample_aspect_ratio = in->sample_aspect_ratio;
        av_dict_copy (&out->metadata, in->metadata, 0);
        streamMap.push_back (out->index);
    }

    av_dict_copy (&container->metadata, source->metadata, 0);

    if (source->nb_chapters > 0)
    {
        // The chapter array is sized for every chapter, and nb_chapters counts up as each copy is
        // stored.
        container->chapters = static_cast<AVChapter**> (av_calloc (source->nb_chapters, sizeof (AVChapter*)));
        for (unsigned int i = 0; i < source->nb_chapters; ++i)
        {
            const auto* in = source->chapters[i];
            auto* out = static_cast<AVChapter*> (av_mallocz (sizeof (AVChapter)));
            out->id = in->id;
            out->time_base = in->time_base;
            out->start = in->start;
            out->end = in->end;
            av_dict_copy (&out->metadata, in->metadata, 0);
            container->chapters[container->nb_chapters++] = out;
        }
    }
}

void MediaWriter::write (const juce::AudioBuffer<float>& block, int start, int num)
{
    // Each channel's pointer starts at `start`, the planar float layout the converter expects.
    std::vector<const uint8_t*> channels;
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        channels.push_back (reinterpret_cast<const uint8_t*> (block.getReadPointer (channel, start)));

    convert (channels.data(), num);
    encodeWhole (false);
}

// Converts to the encoder's rate and sample format and queues the result; no input flushes the converter.
void MediaWriter::convert (const uint8_t* const* channels, int num)
{
    // Room for what the converter can give for num input samples plus a margin; with num 0 this
    // covers what it still holds for the flush.
    const auto capacity = swr_get_out_samples (converter.get(), num) + 16;
    const auto numChannels = encoder->ch_layout.nb_channels;
    converted.resize ((size_t) av_samples_get_buffer_size (nullptr, numChannels, capacity, encoder->sample_fmt, 1));

    uint8_t* planes[AV_NUM_DATA_POINTERS] {};
    av_samples_fill_arrays (planes, nullptr, converted.data(), numChannels, capacity, encoder->sample_fmt, 1);

    const auto count = swr_convert (converter.get(), planes, capacity, const_cast<const uint8_t**> (channels), num);
    check (count, "cannot convert the audio for " + shownName);
    check (av_audio_fifo_write (fifo.get(), reinterpret_cast<void**> (planes), count), "out of memory");

    // Priming left for players to play takes the place of the audio's first samples: an initial
    // padding of 1024 drops the first 1024 converted samples, across as many calls as needed,
    // while frame times start at 1024, so the rest plays at its original time.
    const auto replaced = std::min (primingToReplace, av_audio_fifo_size (fifo.get()));
    av_audio_fifo_drain (fifo.get(), replaced);
    primingToReplace -= replaced;
}

// Encodes every whole frame queued; the last call also encodes what is left, as a short frame where the codec takes
// one, else padded with silence to a whole frame.
void MediaWriter::encodeWhole (bool last)
{
    // Whole frames only, unless last: a frame of 1152 with 3000 queued encodes two frames and
    // keeps 696 for later.
    while (av_audio_fifo_size (fifo.get()) >= frameSize || (last && av_audio_fifo_size (fifo.get()) > 0))
    {
        const auto queued = av_audio_fifo_size (fifo.get());
        // A codec with no fixed frame size, or one that takes a small last frame or variable
        // frames, gets a short frame; the others get a full frame.
        const auto takesShort = (encoder->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0
                                || encoder->frame_size == 0;
        const auto count = std::min (queued, frameSize);

        frame->nb_samples = takesShort ? count : frameSize;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        av_channel_layout_copy (&frame->ch_layout, &encoder->ch_layout);
        check (av_frame_get_buffer (frame.get(), 0), "out of memory");
        // Silence is written first, so in a padded last frame the part the FIFO does not fill is
        // zero.
        av_samples_set_silence (frame->extended_data, 0, frame->nb_samples, encoder->ch_layout.nb_channels, encoder->sample_fmt);
        av_audio_fifo_read (fifo.get(), reinterpret_cast<void**> (frame->extended_data), count);

        // Times count samples in the encoder's 1/rate time base, padding included.
        frame->pts = encodedSamples;
        encodedSamples += frame->nb_samples;
        encode (frame.get());
        av_frame_unref (frame.get());
    }
}

void MediaWriter::encode (AVFrame* input)
{
    // A null frame drains the encoder; EAGAIN or EOF from receive means no packet is left for now.
    check (avcodec_send_frame (encoder.get(), input), "cannot encode the audio for " + shownName);

    for (;;)
    {
        const auto result = avcodec_receive_packet (encoder.get(), packet.get());
        if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
            return;
        check (result, "cannot encode the audio for " + shownName);

        // The offset is fixed once, from the first packet out of the encoder, and added to every
        // packet's times in the encoder's time base before they are rescaled to the stream's.
        if (! startPlaced)
            placeStart();

        packet->pts = packet->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : packet->pts + startOffset;
        packet->dts = packet->dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : packet->dts + startOffset;
        av_packet_rescale_ts (packet.get(), encoder->time_base, audioStream->time_base);
        packet->stream_index = audioStream->index;

        // Moved into a new packet because writeAudio may keep it; the member packet is reused for
        // the next receive.
        Packet encoded (av_packet_alloc());
        av_packet_move_ref (encoded.get(), packet.get());
        writeAudio (std::move (encoded));
    }
}

// The first packet goes where the input's first packet of the stream was, as its container will read it back: a
// Matroska Opus stream's packets are read back earlier by the priming it records.
void MediaWriter::placeStart()
{
    startPlaced = true;

    // Without a copied input, a first packet time or a pts to measure from, no offset is placed.
    if (timedBy == nullptr || timedBy->firstPacketTime() == AV_NOPTS_VALUE || packet->pts == AV_NOPTS_VALUE)
        return;

    const auto& read = timedBy->stream();
    const auto recordedPriming = read.codecpar->initial_padding > 0 && read.codecpar->sample_rate > 0
                                     ? av_rescale_q (read.codecpar->initial_padding, AVRational { 1, read.codecpar->sample_rate }, read.time_base)
                                     : 0;
    // e.g. the input's first packet at 960 with no recorded priming, both time bases 1/48000, and
    // a first output pts of 0 give an offset of 960, so the new audio starts where the old did.
    startOffset = av_rescale_q (timedBy->firstPacketTime() + recordedPriming, read.time_base, encoder->time_base) - packet->pts;
}

void MediaWriter::writeAudio (Packet audioPacket)
{
    // With streams to copy, audio is held until copyOtherStreams can interleave it with the
    // input's packets in time order; otherwise it is written at once.
    if (source != nullptr)
    {
        heldAudio.push_back (std::move (audioPacket));
        return;
    }

    check (av_interleaved_write_frame (container.get(), audioPacket.get()), "writing failed part-way: " + shownName);
}

void MediaWriter::finish()
{
    // The converter's remaining samples go into the FIFO, its remainder is encoded, then the
    // encoder is drained, so every audio packet exists before the held audio is interleaved.
    convert (nullptr, 0);
    encodeWhole (true);
    encode (nullptr);

    if (source != nullptr)
        copyOtherStreams();

    check (av_write_trailer (container.get()), "cannot finish writing " + shownName);

    if (! (container->oformat->flags & AVFMT_NOFILE))
        check (avio_closep (&container->pb), "cannot finish writing " + shownName);
}

// Writes the input's other packets as they were, each after the denoised audio that plays before it.
void MediaWriter::copyOtherStreams()
{
    const auto writeAudioBefore = [this] (const AVPacket* other)
    {
        // Held audio is written while it comes no later than the copied packet, by dts or by pts
        // when dts is unset, compared across time bases; a null packet writes all that is left.
        while (! heldAudio.empty()
               && (other == nullptr
                   || av_compare_ts (heldAudio.front()->dts, audioStream->time_base,
                                     other->dts == AV_NOPTS_VALUE ? other->pts : other->dts,
                                     container->streams[other->stream_index]->time_base) <= 0))
        {
            check (av_interleaved_write_frame (container.get(), heldAudio.front().get()), "writing failed part-way: " + shownName);
            heldAudio.pop_front();
        }
    };

    for (;;)
    {
        const auto result = av_read_frame (source.get(), packet.get());
        if (result == AVERROR_EOF)
            break;
        check (result, "reading the input's other streams failed part-way");

        // Packets of the replaced stream (-1) and of any stream beyond the map are dropped.
        const auto target = packet->stream_index < (int) streamMap.size() ? streamMap[(size_t) packet->stream_index] : -1;

        if (target >= 0)
        {
            av_packet_rescale_ts (packet.get(), source->streams[packet->stream_index]->time_base,
                                  container->streams[target]->time_base);
            packet->stream_index = target;
            // The byte position in the input means nothing in the output, so it is left for the
            // muxer.
            packet->pos = -1;
            writeAudioBefore (packet.get());
            check (av_interleaved_write_frame (container.get(), packet.get()), "writing failed part-way: " + shownName);
        }

        av_packet_unref (packet.get());
    }

    writeAudioBefore (nullptr);
}

juce::String MediaWriter::encoding() const
{
    // A bit rate is shown only for lossy encoders, e.g. "libmp3lame, 192 kbit/s"; FLAC and PCM
    // ignore the rate that was set.
    const auto rate = encoder->bit_rate > 0 && encoder->codec->id != AV_CODEC_ID_FLAC
                              && ! juce::String (encoder->codec->name).startsWith ("pcm_")
                          ? ", " + juce::String (encoder->bit_rate / 1000) + " kbit/s"
                          : juce::String();
    return juce::String (encoder->codec->name) + rate;
}
} // namespace render::media
