#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace render
{
// A file stream that notices when its reader wants bytes past the file's end. A decoder that asks for more after the
// last byte has run out of audio, whatever the file's header said about its length.
class WatchedInputStream : public juce::InputStream
{
public:
    explicit WatchedInputStream (std::unique_ptr<juce::InputStream> source);

    // Since the last forget(): was a read past the end asked for, or the stream asked whether it was exhausted when
    // it was?
    bool ranOut() const noexcept { return wasAskedPastEnd; }
    void forget() noexcept { wasAskedPastEnd = false; }

    // Where the reader last moved the stream to: an uncompressed format's reader moves to the sample it reads.
    juce::int64 lastPositionSet() const noexcept { return positionSet; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    bool wasAskedPastEnd = false;
    juce::int64 positionSet = 0;
};
} // namespace render
