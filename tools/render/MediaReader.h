#pragma once

#include "AudioSource.h"
#include "FFmpegHandles.h"

namespace render::media
{
// One audio stream of anything FFmpeg's libraries read, decoded to float at the stream's own rate. The decoder drops
// its codec's priming and padding (MP3's encoder delay, AAC's and Opus's pre-roll as the container records them), so
// the first sample read is the first the stream plays; the audio ends where its stream's duration says, or where the
// decoder ran out.
class MediaReader : public AudioSource
{
public:
    // `path` is a file or "-"; `stream` counts audio streams from 0, or is below 0 for the default one.
    MediaReader (const juce::String& path, int stream);

    const SourceFormat& format() const noexcept override { return described; }
    int read (juce::AudioBuffer<float>& block, int num) override;
    juce::int64 knownLength() const noexcept override { return limit; }
    juce::int64 claimedLength() const noexcept override { return limit >= 0 ? limit : delivered; }

    const juce::String& path() const noexcept { return filePath; }
    int streamIndex() const noexcept { return audio->index; }
    const AVStream& stream() const noexcept { return *audio; }

    // The time of the stream's first packet as read, in its time base; AV_NOPTS_VALUE before it was read.
    juce::int64 firstPacketTime() const noexcept { return firstPacket; }

private:
    bool decodeMore();
    void takeFrame();

    juce::String filePath;
    InputContext container;
    AVStream* audio = nullptr;
    CodecContext decoder;
    Resampler toFloat;
    Packet packet { av_packet_alloc() };
    Frame frame { av_frame_alloc() };
    SourceFormat described;
    juce::AudioBuffer<float> decoded;
    int decodedStart = 0, decodedEnd = 0;
    juce::int64 delivered = 0, limit = -1, firstPacket = AV_NOPTS_VALUE;
    bool sentEnd = false, ended = false;
};
} // namespace render::media
