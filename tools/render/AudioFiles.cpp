#include "AudioFiles.h"

#include "RenderError.h"

#include <filesystem>

namespace render
{
namespace
{
constexpr int lossyInputBitDepth = 24;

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

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent (a.getFullPathName().toStdString(),
                                                  b.getFullPathName().toStdString(),
                                                  error);
}
} // namespace

void checkOutput (const juce::File& input, const juce::File& output)
{
    if (formatFor (output) == nullptr)
        throw RenderError ("cannot tell the output format from \"" + output.getFileName()
                           + "\": name it .wav, .aif, .aiff or .flac");

    if (isSameFile (input, output))
        throw RenderError ("the output would overwrite the input: " + input.getFullPathName());

    if (output.isDirectory())
        throw RenderError ("the output is a folder: " + output.getFullPathName());

    if (! output.getParentDirectory().isDirectory())
        throw RenderError ("no such folder for the output: " + output.getParentDirectory().getFullPathName());
}

int outputBitDepth (const juce::AudioFormatReader& input, const juce::File& output)
{
    const auto depths = formatFor (output)->getPossibleBitDepths();
    const auto wanted = input.getFormatName() == juce::OggVorbisAudioFormat().getFormatName()
                            ? lossyInputBitDepth
                            : (int) input.bitsPerSample;

    for (const auto depth : depths)
        if (depth >= wanted)
            return depth;

    return depths.getLast();
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& output,
                                                       const juce::File& destination,
                                                       const juce::AudioFormatReader& input)
{
    auto format = formatFor (output);
    auto stream = destination.createOutputStream();

    if (stream == nullptr)
        throw RenderError ("cannot write " + output.getFullPathName());

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(),
                                                                            input.sampleRate,
                                                                            input.numChannels,
                                                                            outputBitDepth (input, output),
                                                                            {},
                                                                            0));
    if (writer == nullptr)
        throw RenderError (format->getFormatName() + " cannot hold " + juce::String (input.sampleRate) + " Hz audio with "
                           + juce::String (input.numChannels) + " channel(s): " + output.getFullPathName());

    stream.release(); // the writer owns the stream now
    return writer;
}
} // namespace render
