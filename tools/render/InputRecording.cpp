#include "InputRecording.h"

#include "RenderError.h"

#include <filesystem>

namespace render
{
namespace
{
// A decoder that runs out of file has at most this many decoded samples left to hand over: JUCE's Ogg Vorbis reader
// decodes 4096 at a time, its FLAC reader one frame, which it hands over before asking for more.
constexpr juce::int64 decodedAhead = 4096;

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName();
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}
} // namespace

void InputRecording::checkReadable (const juce::File& file)
{
    if (! file.exists())
        throw RenderError ("no such input file: " + file.getFullPathName());

    if (! isRegularFile (file))
        throw RenderError ("the input is not a regular file (a pipe or a device?); save it to a file first, or read "
                           "standard input as -: " + file.getFullPathName());

    if (! file.hasReadAccess())
        throw RenderError ("cannot read the input file " + file.getFullPathName());
}

InputRecording::InputRecording (const juce::File& input) : file (input)
{
    checkReadable (file);

    auto fileStream = file.createInputStream();
    if (fileStream == nullptr)
        throw RenderError ("cannot read the input file " + file.getFullPathName());

    formats.registerBasicFormats();
    auto watched = std::make_unique<WatchedInputStream> (std::move (fileStream));
    stream = watched.get();
    reader.reset (formats.createReaderFor (std::move (watched)));

    if (reader == nullptr)
        throw RenderError ("not a WAV, AIFF, FLAC or Ogg Vorbis file: " + file.getFullPathName());

    checkHeader();

    claimed = reader->lengthInSamples;

    if (isUncompressed (*reader))
    {
        // A count that reads as negative is a damaged 32-bit count: the file's size is all that can be trusted.
        const auto stored = samplesStored();
        held = claimed < 0 ? stored : std::min (claimed, stored);
        reader->lengthInSamples = held;
    }
    else
    {
        held = claimed;
    }

    if (held <= 0)
        throw RenderError ("the input holds no audio: " + file.getFullPathName());

    described.sampleRate = reader->sampleRate;
    described.numChannels = (int) reader->numChannels;
    described.bitDepth = isUncompressed (*reader) || reader->getFormatName() == juce::FlacAudioFormat().getFormatName()
                             ? (int) reader->bitsPerSample
                             : 0;
    described.formatName = reader->getFormatName();

    // Opening a compressed file looks at its end; from here on, running out means the audio has.
    stream->forget();
}

void InputRecording::checkHeader() const
{
    const auto name = file.getFullPathName();

    checkPluginTakes ((int) reader->numChannels, reader->sampleRate, name);

    if (isUncompressed (*reader))
    {
        const auto bits = (int) reader->bitsPerSample;
        const auto stored = reader->usesFloatingPointData ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

        if (! stored)
            throw RenderError ("the input's header gives " + juce::String (bits) + "-bit "
                               + (reader->usesFloatingPointData ? "floating-point " : "") + "samples, which no "
                               + reader->getFormatName() + " holds; the header is damaged: " + name);
    }
}

// Uncompressed audio takes a fixed number of bytes per frame from where its data starts: the reader moves there to
// read the first frame, and the file's size says how many whole frames follow.
juce::int64 InputRecording::samplesStored()
{
    const auto bytesPerFrame = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
    juce::AudioBuffer<float> firstFrame ((int) reader->numChannels, 1);

    reader->lengthInSamples = 1;
    reader->read (&firstFrame, 0, 1, 0, true, true);

    const auto dataStart = stream->lastPositionSet();
    return std::max<juce::int64> (0, (stream->getTotalLength() - dataStart) / bytesPerFrame);
}

int InputRecording::read (juce::AudioBuffer<float>& block, int num)
{
    const auto start = position;
    block.clear (0, num);

    if (start < held)
    {
        if (! reader->read (&block, 0, (int) std::min<juce::int64> (num, held - start), start, true, true))
            throw RenderError ("reading failed part-way: " + file.getFullPathName());

        watchForEnd (block, start, (int) std::min<juce::int64> (num, held - start));
    }

    const auto got = (int) juce::jlimit<juce::int64> (0, num, held - start);
    position += got;
    return got;
}

// A compressed file whose decoder runs out well before its header's count has lied about its length. What the decoder
// still held follows, and then the reader's silence: the audio ends at the last sound of the first block that ends
// silent.
void InputRecording::watchForEnd (const juce::AudioBuffer<float>& block, juce::int64 start, int num)
{
    const auto end = start + num;

    if (! lookingForEnd && stream->ranOut() && held > end + decodedAhead)
    {
        lookingForEnd = true;
        held = end + decodedAhead;
    }

    if (! lookingForEnd)
        return;

    const auto isSound = [&block] (int i)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            if (block.getSample (channel, i) != 0.0f)
                return true;
        return false;
    };

    if (num > 0 && isSound (num - 1))
        return;

    auto soundEnd = num;
    while (soundEnd > 0 && ! isSound (soundEnd - 1))
        --soundEnd;

    held = start + soundEnd;
    lookingForEnd = false;
}
} // namespace render
