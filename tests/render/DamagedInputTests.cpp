// Files whose headers lie or whose bytes are damaged: each ends in a clear refusal or in the audio the file really
// holds, never in a hang, a file that passes for a render without being one, or a file left behind.

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr int fixtureLength = 48000;
constexpr double fixtureRate = 48000.0;

// Byte offset of the first `tag` (a chunk name, a marker) in the file, or -1.
int find (const juce::MemoryBlock& bytes, const char* tag, int from = 0)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto length = (int) std::strlen (tag);

    for (int i = from; i + length <= (int) bytes.getSize(); ++i)
        if (std::memcmp (data + i, tag, (size_t) length) == 0)
            return i;

    return -1;
}

int findLast (const juce::MemoryBlock& bytes, const char* tag)
{
    int last = -1;
    for (int i = find (bytes, tag); i >= 0; i = find (bytes, tag, i + 1))
        last = i;
    return last;
}

void putLittleEndian (juce::MemoryBlock& bytes, int offset, juce::uint64 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes[offset + i] = (char) ((value >> (8 * i)) & 0xff);
}

void putBigEndian (juce::MemoryBlock& bytes, int offset, juce::uint64 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes[offset + i] = (char) ((value >> (8 * (numBytes - 1 - i))) & 0xff);
}

void setWavDataSize (juce::MemoryBlock& bytes, juce::uint32 size) { putLittleEndian (bytes, find (bytes, "data") + 4, size, 4); }
void setWavBitDepth (juce::MemoryBlock& bytes, int bits) { putLittleEndian (bytes, find (bytes, "fmt ") + 8 + 14, (juce::uint64) bits, 2); }
void setWavSampleRate (juce::MemoryBlock& bytes, juce::uint32 rate) { putLittleEndian (bytes, find (bytes, "fmt ") + 8 + 4, rate, 4); }
void cutAfterWavData (juce::MemoryBlock& bytes, int dataBytes) { bytes.setSize ((size_t) (find (bytes, "data") + 8 + dataBytes)); }

// STREAMINFO follows "fLaC" and its 4-byte block header; its 36-bit sample count starts in the low half of byte 13.
void setFlacSampleCount (juce::MemoryBlock& bytes, juce::uint64 count)
{
    constexpr int countStart = 8 + 13;
    bytes[countStart] = (char) ((bytes[countStart] & 0xf0) | ((count >> 32) & 0x0f));
    putBigEndian (bytes, countStart + 1, count & 0xffffffff, 4);
}

// An Ogg page's CRC covers the page with its CRC field zeroed.
juce::uint32 oggChecksum (const char* page, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) (juce::uint8) page[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The last page's granule position is what the file's length is read from.
void setOggLength (juce::MemoryBlock& bytes, juce::uint64 samples)
{
    const auto page = findLast (bytes, "OggS");
    putLittleEndian (bytes, page + 6, samples, 8);
    putLittleEndian (bytes, page + 22, 0, 4);
    putLittleEndian (bytes, page + 22, oggChecksum (static_cast<const char*> (bytes.getData()) + page, bytes.getSize() - (size_t) page), 4);
}

// AIFF's COMM chunk: channels (2 bytes), then the 32-bit frame count.
void setAiffFrameCount (juce::MemoryBlock& bytes, juce::uint32 frames) { putBigEndian (bytes, find (bytes, "COMM") + 10, frames, 4); }

struct DamagedFile
{
    const char* name;
    const char* fileName;
    int numChannels;
    int bitDepth;
    std::function<void (juce::MemoryBlock&)> damage;
    // Either the samples the output must have (at most one 512-sample block fewer, where a compressed file's end is
    // found from its sound), or the message of its refusal; both when a refusal is as right as a render.
    int samples;
    const char* refusal;
};

class RenderDamagedFile : public RenderTest<DamagedFile>
{
};

TEST_P (RenderDamagedFile, EndsInTheAudioItHoldsOrAClearRefusal)
{
    const auto& file = GetParam();
    const auto input = folder.getChildFile (file.fileName);
    const auto output = folder.getChildFile ("out.wav");

    juce::AudioBuffer<float> audio (file.numChannels, fixtureLength);
    for (int channel = 0; channel < file.numChannels; ++channel)
        audio.copyFrom (channel, 0, roomNoise (fixtureLength, fixtureRate, 0.1f, channel + 1), 0, 0, fixtureLength);
    writeRecording (input, audio, fixtureRate, file.bitDepth);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    file.damage (bytes);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runRenderer ({ input.getFullPathName(), output.getFullPathName() }, {}, 60);
    ASSERT_FALSE (run.timedOut) << "the render did not end";
    EXPECT_EQ (run.signal, 0) << run.describe() << "\n" << run.output;

    const auto mayRender = file.samples > 0;
    const auto mayRefuse = file.refusal != nullptr;

    if (run.exitCode == 0)
    {
        ASSERT_TRUE (mayRender) << "rendered what it should have refused:\n" << run.output;
        const auto written = readRecording (output);
        EXPECT_LE (written.audio.getNumSamples(), file.samples) << run.output;
        EXPECT_GE (written.audio.getNumSamples(), file.samples - 512) << run.output;

        for (int channel = 0; channel < written.audio.getNumChannels(); ++channel)
            for (int i = 0; i < written.audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (written.audio.getSample (channel, i))) << "sample " << i;

        for (const auto* label : { "audio:", "speed:" })
            EXPECT_FALSE (run.output.fromFirstOccurrenceOf (label, false, false).upToFirstOccurrenceOf ("\n", false, false)
                              .contains (" -")) << "a negative figure:\n" << run.output;
    }
    else
    {
        ASSERT_TRUE (mayRefuse) << "refused what it should have rendered: " << run.describe() << "\n" << run.output;
        EXPECT_EQ (run.exitCode, 1) << run.describe();
        EXPECT_TRUE (run.output.contains (file.refusal)) << run.output;
        EXPECT_FALSE (output.exists());
    }

    const auto left = folder.findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (left.size(), run.exitCode == 0 ? 2 : 1) << "a file was left behind";
}

constexpr int monoDataBytes = 2 * fixtureLength; // 16-bit

INSTANTIATE_TEST_SUITE_P (
    Headers,
    RenderDamagedFile,
    testing::Values (
        DamagedFile { "WavDataSizeAllOnes", "in.wav", 1, 16, [] (auto& b) { setWavDataSize (b, 0xffffffff); }, fixtureLength, nullptr },
        DamagedFile { "WavDataSizeTwiceTheData", "in.wav", 1, 16, [] (auto& b) { setWavDataSize (b, 2 * monoDataBytes); }, fixtureLength, nullptr },
        DamagedFile { "WavCutHalfwayThroughAFrame", "in.wav", 1, 16, [] (auto& b) { cutAfterWavData (b, monoDataBytes / 2 + 1); }, fixtureLength / 2, nullptr },
        DamagedFile { "WavCutAfterItsHeader", "in.wav", 1, 16, [] (auto& b) { cutAfterWavData (b, 0); }, 0, "holds no audio" },
        DamagedFile { "WavDataSizeZero", "in.wav", 1, 16, [] (auto& b) { setWavDataSize (b, 0); }, 0, "holds no audio" },
        DamagedFile { "WavCutInsideItsHeader", "in.wav", 1, 16, [] (auto& b) { b.setSize (30); }, 0, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        DamagedFile { "FloatWavLabelled7Bit", "in.wav", 2, 32, [] (auto& b) { setWavBitDepth (b, 7); }, 0, "7-bit" },
        DamagedFile { "WavAtOneHertz", "in.wav", 1, 16, [] (auto& b) { setWavSampleRate (b, 1); }, 0, "sample rate of 1 Hz" },
        DamagedFile { "WavAtZeroHertz", "in.wav", 1, 16, [] (auto& b) { setWavSampleRate (b, 0); }, 0, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        DamagedFile { "AiffFrameCountReadAsNegative", "in.aiff", 1, 16, [] (auto& b) { setAiffFrameCount (b, 0x80000000); }, fixtureLength, nullptr },
        DamagedFile { "AiffCutHalfway", "in.aiff", 1, 16, [] (auto& b) { b.setSize (b.getSize() - monoDataBytes / 2); }, fixtureLength / 2, nullptr },
        DamagedFile { "FlacClaimingTheLargestCount", "in.flac", 1, 16, [] (auto& b) { setFlacSampleCount (b, (1ull << 36) - 1); }, fixtureLength, nullptr },
        DamagedFile { "FlacClaimingTwiceItsSamples", "in.flac", 2, 24, [] (auto& b) { setFlacSampleCount (b, 2 * fixtureLength); }, fixtureLength, nullptr },
        DamagedFile { "OggClaimingHours", "in.ogg", 1, 16, [] (auto& b) { setOggLength (b, 0x7fffffff); }, fixtureLength, nullptr }),
    [] (const testing::TestParamInfo<DamagedFile>& info) { return info.param.name; });

// Damaged bytes in a float WAV's audio: NaN, infinity and huge finite values. The plug-in must not turn them into a
// file of NaN; a refusal that says so is as right as a clean render.
void fillWavFloats (juce::MemoryBlock& bytes, juce::uint32 pattern)
{
    const auto data = find (bytes, "data") + 8;
    for (int i = 4800; i < 9600; ++i)
        putLittleEndian (bytes, data + 4 * i, pattern, 4);
}

INSTANTIATE_TEST_SUITE_P (
    Samples,
    RenderDamagedFile,
    testing::Values (
        DamagedFile { "FloatWavWithNaNs", "in.wav", 1, 32, [] (auto& b) { fillWavFloats (b, 0x7fc00000); }, fixtureLength, nullptr },
        DamagedFile { "FloatWavWithInfinities", "in.wav", 1, 32, [] (auto& b) { fillWavFloats (b, 0x7f800000); }, fixtureLength, nullptr },
        DamagedFile { "FloatWavWith1e30", "in.wav", 1, 32, [] (auto& b) { fillWavFloats (b, 0x7149f2ca); }, fixtureLength, "not a number" },
        DamagedFile { "FloatWavWithLargestFloats", "in.wav", 1, 32, [] (auto& b) { fillWavFloats (b, 0x7f7fffff); }, fixtureLength, "not a number" }),
    [] (const testing::TestParamInfo<DamagedFile>& info) { return info.param.name; });

// A named pipe would block the renderer until something writes to it, and has no length to check: refused at once.
TEST (RenderFromPipe, IsRefusedWithoutWaitingForAWriter)
{
    const auto folder = juce::File::createTempFile ("hushling-pipe");
    folder.createDirectory();
    const auto pipe = folder.getChildFile ("in.wav");
    const juce::TemporaryFile log;

    if (runProgram ({ "mkfifo", pipe.getFullPathName() }, {}, log.getFile(), 10).exitCode != 0)
    {
        folder.deleteRecursively();
        GTEST_SKIP() << "this system makes no named pipes";
    }

    const auto run = runRenderer ({ pipe.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }, {}, 30);
    EXPECT_FALSE (run.timedOut) << "the renderer waited on the pipe";
    EXPECT_EQ (run.exitCode, 1) << run.describe();
    EXPECT_TRUE (run.output.contains ("not a regular file")) << run.output;
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    folder.deleteRecursively();
}
} // namespace
