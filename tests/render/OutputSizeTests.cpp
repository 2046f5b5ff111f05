// How much audio each output format holds, checked before a render rather than found in a broken file: RIFF and
// AIFF count their bytes in 32 bits, AIFF its frames in 31 as JUCE reads them, FLAC its samples in 36; WAV past
// 4 GiB becomes RF64.

#include "AudioFiles.h"
#include "RenderError.h"

#include <gtest/gtest.h>

namespace
{
struct OutputSize
{
    const char* name;
    const char* fileName;
    juce::int64 numSamples;
    int numChannels;
    int bitDepth;
    bool holds;
};

class RenderOutputSize : public testing::TestWithParam<OutputSize>
{
};

TEST_P (RenderOutputSize, IsRefusedWhereTheFormatCannotHoldIt)
{
    const auto& size = GetParam();
    const auto output = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (size.fileName);

    if (size.holds)
        EXPECT_NO_THROW (render::checkOutputSize (output, size.numSamples, size.numChannels, size.bitDepth));
    else
        EXPECT_THROW (render::checkOutputSize (output, size.numSamples, size.numChannels, size.bitDepth), render::RenderError);
}

constexpr juce::int64 fourGiB = 1LL << 32;

INSTANTIATE_TEST_SUITE_P (
    Formats,
    RenderOutputSize,
    testing::Values (
        OutputSize { "WavWellUnder4GiB", "out.wav", (fourGiB - 4096) / 4, 2, 16, true },
        OutputSize { "WavWhoseHeaderWouldPass4GiB", "out.wav", (fourGiB - 16) / 2, 1, 16, false },
        OutputSize { "WavOf4GiBAsRf64", "out.wav", fourGiB / 2, 1, 16, true },
        OutputSize { "WavOfADayAt96kAsRf64", "out.wav", 24LL * 3600 * 96000, 2, 32, true },
        OutputSize { "AiffWellUnder4GiB", "out.aiff", (fourGiB - 4096) / 6, 2, 24, true },
        OutputSize { "AiffPast4GiB", "out.aif", fourGiB / 4 + 1, 2, 16, false },
        OutputSize { "AiffPast31BitFrames", "out.aiff", 1LL << 31, 1, 8, false },
        OutputSize { "FlacOfTheLargestCount", "out.flac", (1LL << 36) - 1, 2, 24, true },
        OutputSize { "FlacPastTheLargestCount", "out.flac", 1LL << 36, 2, 24, false }),
    [] (const testing::TestParamInfo<OutputSize>& info) { return info.param.name; });
} // namespace
