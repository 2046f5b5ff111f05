/*
 * Forwards every call to the wrapped stream while recording two facts: whether a read came back
 * empty or the stream reported itself exhausted since the last forget, and the last position the
 * reader moved to.
 */
#include "WatchedInputStream.h"

namespace render
{
WatchedInputStream::WatchedInputStream (std::unique_ptr<juce::InputStream> sourceStream)
    : source (std::move (sourceStream))
{
}

juce::int64 WatchedInputStream::getTotalLength()
{
    return source->getTotalLength();
}

bool WatchedInputStream::isExhausted()
{
    const auto exhausted = source->isExhausted();
    wasAskedPastEnd = wasAskedPastEnd || exhausted;
    return exhausted;
}

int WatchedInputStream::read (void* destination, int maxBytesToRead)
{
    const auto bytesRead = source->read (destination, maxBytesToRead);
    // A zero-byte request is not counted, and neither is a short read that still returned bytes;
    // only a read that returns nothing is.
    wasAskedPastEnd = wasAskedPastEnd || (maxBytesToRead > 0 && bytesRead <= 0);
    return bytesRead;
}

juce::int64 WatchedInputStream::getPosition()
{
    return source->getPosition();
}

bool WatchedInputStream::setPosition (juce::int64 newPosition)
{
    positionSet = newPosition;
    return source->setPosition (newPosition);
}
} // namespace render
