/*
 * Checks and opens the WAV, AIFF and FLAC outputs of a render. The format comes only from the
 * lowercased extension of the output name, through formatFor. checkOutput vets the path,
 * checkOutputSize vets the length, outputBitDepth picks a depth the format offers, and
 * createPcmWriter wraps JUCE's writer in PcmWriter, an AudioSink. `output` decides the format and
 * appears in messages, while the bytes go to `destination`, which may be another file.
 */
#include "AudioFiles.h"

#include "MediaFiles.h"
#include "RenderError.h"

#include <filesystem>

namespace render
{
namespace
{
constexpr int lossyInputBitDepth = 24;

// RIFF and AIFF count their bytes, header included, in 32 bits; JUCE's headers and padding take well under this.
constexpr juce::int64 largest32BitFile = 0xffffffffLL;
constexpr juce::int64 headerRoom = 1024;
// JUCE's WAV writer turns the file into RF64 once its audio itself passes 4 GiB.
constexpr juce::int64 smallestRf64Audio = 0x100000000LL;
// AIFF's frame count is 32 bits, which JUCE reads as signed; FLAC's sample count is 36 bits.
constexpr juce::int64 largestAiffFrames = 0x7fffffffLL;
constexpr juce::int64 largestFlacSamples = (1LL << 36) - 1;

// Any other extension gives null, which callers take to mean the name is not a PCM file.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& output)
{
    const auto extension = output.getFileExtension().toLowerCase();

    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();

    return nullptr;
}

std::filesystem::path pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    // The error_code form never throws. When the filesystem cannot compare the two paths, they
    // count as different unless the paths are equal.
    return a == b || std::filesystem::equivalent (pathOf (a), pathOf (b), error);
}

// Root may write any file, so a file whose permissions give nobody the right to write it counts as protected too.
bool isWriteProtected (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto permissions = fs::status (pathOf (file), error).permissions();
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

    // An existing file of mode 0444 counts as protected even when the process could still write
    // it. When its status cannot be read, only hasWriteAccess decides.
    return ! file.hasWriteAccess() || (! error && (permissions & writable) == fs::perms::none);
}

juce::String gibibytes (juce::int64 bytes)
{
    // Two decimals: 5368709120 bytes gives "5.00 GiB".
    return juce::String ((double) bytes / (1024.0 * 1024.0 * 1024.0), 2) + " GiB";
}
} // namespace

void checkOutput (const juce::File& input, const juce::File& output)
{
    // Names that media::writesFile accepts pass here too; only a name that neither side writes is
    // refused.
    if (formatFor (output) == nullptr && ! media::writesFile (output))
        throw RenderError ("cannot tell the output format from \"" + output.getFileName() + "\": name it "
                           + media::writtenExtensions());

    if (isSameFile (input, output))
        throw RenderError ("the output would overwrite the input: " + input.getFullPathName());

    if (output.isDirectory())
        throw RenderError ("the output is a folder: " + output.getFullPathName());

    if (! output.getParentDirectory().isDirectory())
        throw RenderError ("no such folder for the output: " + output.getParentDirectory().getFullPathName());

    std::error_code error;
    // Catches an output that exists but is not regular, such as a pipe or a device. With the
    // error_code overloads, a status failure counts as not existing.
    if (std::filesystem::exists (pathOf (output), error) && ! std::filesystem::is_regular_file (pathOf (output), error))
        throw RenderError ("the output exists and is not a regular file (a pipe or a device?): " + output.getFullPathName());

    if (output.existsAsFile() && isWriteProtected (output))
        throw RenderError ("the output exists and is read-only; it was left as it is: " + output.getFullPathName());
}

void checkOutputSize (const juce::File& output, juce::int64 numSamples, int numChannels, int bitDepth)
{
    const auto extension = output.getFileExtension().toLowerCase();
    // Counts audio bytes only. For example, 600,000,000 samples of 2 channels at 24 bits make
    // 3,600,000,000 bytes, about 3.35 GiB.
    const auto bytes = numSamples * numChannels * (bitDepth / 8);
    const auto refuse = [&] (const juce::String& why, const juce::String& instead)
    {
        throw RenderError ("the output would hold " + gibibytes (bytes) + " of audio, " + why + "; name it " + instead
                           + ": " + output.getFullPathName());
    };

    // WAV is refused only in the gap between the two limits: more than 4,294,966,271 bytes but
    // fewer than 4,294,967,296, a window of 1024 byte counts.
    if (extension == ".wav" && bytes > largest32BitFile - headerRoom && bytes < smallestRf64Audio)
        refuse ("too much for a WAV file's 32-bit sizes and too little to be written as RF64", ".flac");

    // AIFF is refused past the same byte limit or past 2,147,483,647 frames, whichever is reached
    // first.
    if ((extension == ".aif" || extension == ".aiff") && (bytes > largest32BitFile - headerRoom || numSamples > largestAiffFrames))
        refuse ("more than an AIFF file holds", ".wav (RF64 past 4 GiB) or .flac");

    if (extension == ".flac" && numSamples > largestFlacSamples)
        refuse ("more than a FLAC file counts", ".wav");
}

bool isPcmFile (const juce::File& output)
{
    return formatFor (output) != nullptr;
}

int outputBitDepth (const SourceFormat& input, const juce::File& output)
{
    // Expects `output` to be WAV, AIFF or FLAC, since the format is used without a null check. It
    // takes the first depth at least as high as the wanted one, which relies on the list rising.
    // When none is high enough, it takes the last entry.
    const auto depths = formatFor (output)->getPossibleBitDepths();
    const auto wanted = input.bitDepth > 0 ? input.bitDepth : lossyInputBitDepth;

    for (const auto depth : depths)
        if (depth >= wanted)
            return depth;

    return depths.getLast();
}

namespace
{
class PcmWriter : public AudioSink
{
public:
    // `bitDepth` is read from `writer` in the initialiser list. This works because `writer` is
    // declared first and so is set first.
    PcmWriter (std::unique_ptr<juce::AudioFormatWriter> formatWriter, const juce::File& outputFile)
        : writer (std::move (formatWriter)), output (outputFile), bitDepth (writer->getBitsPerSample())
    {
    }

    void write (const juce::AudioBuffer<float>& block, int start, int num) override
    {
        // Turns a false return into an error, so a short write is never reported as success.
        if (! writer->writeFromAudioSampleBuffer (block, start, num))
            throw RenderError ("writing failed part-way: " + output.getFullPathName());
    }

    void finish() override { writer.reset(); } // finishes the file's header

    juce::String encoding() const override { return juce::String (bitDepth) + "-bit"; }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File output;
    int bitDepth;
};
} // namespace

std::unique_ptr<AudioSink> createPcmWriter (const juce::File& output, const juce::File& destination, const SourceFormat& input)
{
    auto format = formatFor (output);
    auto stream = destination.createOutputStream();

    if (stream == nullptr)
        throw RenderError ("cannot write " + output.getFullPathName());

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(),
                                                                            input.sampleRate,
                                                                            (unsigned int) input.numChannels,
                                                                            outputBitDepth (input, output),
                                                                            {},
                                                                            0));
    // On this path `stream` still owns the stream, so it is closed and deleted when this throws.
    if (writer == nullptr)
        throw RenderError (format->getFormatName() + " cannot hold " + juce::String (input.sampleRate) + " Hz audio with "
                           + juce::String (input.numChannels) + " channel(s): " + output.getFullPathName());

    stream.release(); // the writer owns the stream now
    return std::make_unique<PcmWriter> (std::move (writer), output);
}
} // namespace render
