#pragma once

#include "AudioSource.h"
#include "FFmpegHandles.h"

#include <deque>

namespace render::media
{
class MediaReader;

// Encodes the denoised audio into a container through FFmpeg's libraries. With `copyFrom`, every other stream of the
// file it read (video, other audio, subtitles, attachments) is copied packet for packet, with its metadata and the
// file's chapters, and the denoised audio takes the read stream's place, codec (where FFmpeg encodes it), start time
// and metadata.
class MediaWriter : public AudioSink
{
public:
    struct Encoding
    {
        const char* muxer;   // FFmpeg's name
        const char* encoder; // FFmpeg's name, or nullptr for the copied stream's codec or else the container's own
    };

    MediaWriter (const Encoding& encoding, const juce::String& destination, const SourceFormat& input, const MediaReader* copyFrom);

    void write (const juce::AudioBuffer<float>& block, int start, int num) override;
    void finish() override;
    juce::String encoding() const override;

private:
    void addStreams();
    void openEncoder (const AVCodec& codec, const SourceFormat& input);
    void convert (const uint8_t* const* channels, int num);
    void encodeWhole (bool last);
    void encode (AVFrame* frame);
    void placeStart();
    void writeAudio (Packet audioPacket);
    void copyOtherStreams();

    juce::String shownName;
    OutputContext container;
    InputContext source;
    int replacedStream = -1;
    const MediaReader* timedBy = nullptr;
    bool startPlaced = false;
    std::vector<int> streamMap;
    AVStream* audioStream = nullptr;
    CodecContext encoder;
    Resampler converter;
    AudioFifo fifo;
    Frame frame { av_frame_alloc() };
    Packet packet { av_packet_alloc() };
    int frameSize = 0, primingToReplace = 0;
    juce::int64 encodedSamples = 0, startOffset = 0;
    std::vector<uint8_t> converted;
    std::deque<Packet> heldAudio; // until the copied streams are written alongside
};
} // namespace render::media
