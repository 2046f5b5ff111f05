#include "ProcessingChain.h"

#include <algorithm>
#include <cmath>

void ProcessingChain::prepare (double sampleRate, int channelCount, int maximumBlockSize)
{
    // Whatever an earlier stream left goes first.
    release();

    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate) || channelCount > maxChannels)
        return;

    hushling.prepare ((float) sampleRate);

    // Work buffers and engine are sized for the announced block size, so that the audio thread never allocates.
    // A section's return conversion may read one 48 kHz sample past its own: room for that too.
    sectionSize = sectionSizeFor (maximumBlockSize);
    const auto workCapacity = (size_t) engineFramesFor (sectionSize) + 1;

    denoiser = std::make_shared<RnNoiseCommonPlugin> ((std::uint32_t) channelCount);
    denoiser->initialize();
    denoiser->reserve (workCapacity);

    for (auto* resamplers : { &resamplerIn, &resamplerOut })
        for (auto& resampler : *resamplers)
            resampler = std::make_unique<juce::LagrangeInterpolator>();

    hushling.restSmoothers();
    hushling.applyTargets();

    engineChannels.assign ((size_t) channelCount, {});
    enginePointers.assign ((size_t) channelCount, nullptr);

    for (auto& channel : engineChannels)
        channel.reserve (workCapacity);
}

void ProcessingChain::release()
{
    denoiser.reset();

    for (auto* resamplers : { &resamplerIn, &resamplerOut })
        for (auto& resampler : *resamplers)
            resampler.reset();
}

bool ProcessingChain::isReadyFor (int numChannels) const noexcept
{
    return denoiser != nullptr && numChannels == (int) engineChannels.size();
}

int ProcessingChain::engineFramesFor (int numSamples) const noexcept
{
    return (int) ((double) numSamples * rateRatio());
}

void ProcessingChain::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (! isReadyFor (numChannels))
    {
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::clear (channels[channel], numSamples);

        return;
    }

    // A single NaN or infinity, or a burst of huge samples, would poison RNNoise's recurrent state for as long as
    // the stream runs.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            channels[channel][i] = std::isfinite (channels[channel][i])
                                       ? std::clamp (channels[channel][i], -maximumInputLevel, maximumInputLevel)
                                       : 0.0f;

    // A block longer than announced is processed in sections of the announced size, which the work buffers are
    // sized for. An empty block is one empty section: it still advances Clean and Speed.
    int start = 0;

    do
    {
        const auto length = std::min (sectionSize, numSamples - start);
        processSection (channels, numChannels, start, length);
        start += length;
    }
    while (start < numSamples);
}

void ProcessingChain::processSection (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    hushling.applyTargets();

    const auto ratio = rateRatio();
    const auto engineFrames = engineFramesFor (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& work = engineChannels[(size_t) channel];
        work.resize ((size_t) engineFrames + 1);
        resamplerIn[channel % 2]->process (1.0 / ratio, channels[channel] + startSample, work.data(), engineFrames);
        enginePointers[(size_t) channel] = work.data();
    }

    const auto clean = hushling.smoothedClean.getNextValue();
    const auto speed = hushling.smoothedSpeed.getNextValue();
    denoiser->process (enginePointers.data(), enginePointers.data(), (size_t) engineFrames,
                       vadThresholdFor (clean), vadGracePeriodFor (speed));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The return conversion may take one sample beyond the section's own; the last one stands in for it.
        auto& work = engineChannels[(size_t) channel];
        work[(size_t) engineFrames] = engineFrames > 0 ? work[(size_t) engineFrames - 1] : 0.0f;
        resamplerOut[channel % 2]->process (ratio, work.data(), channels[channel] + startSample, numSamples);
    }

    if (numChannels > 0 && numSamples > 0)
        filterAndFold (channels, numChannels, startSample, numSamples);
}

void ProcessingChain::filterAndFold (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& lowCut = hushling.lowCut[channel % 2];
        auto* samples = channels[channel] + startSample;

        for (int i = 0; i < numSamples; ++i)
        {
            hushling.updateEQCurves();
            samples[i] = lowCut.processSample (samples[i]);
        }
    }

    if (! hushling.mono)
        return;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        float sum = 0.0f;

        for (int channel = 0; channel < numChannels; ++channel)
            sum += channels[channel][i];

        const auto average = sum / (float) numChannels;

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] = average;
    }
}

std::uint64_t ProcessingChain::engineQueueDelayFor (int blockSize) const noexcept
{
    const auto& engineChannelRecords = denoiser->getChannels();

    if (engineChannelRecords.empty())
        return 0;

    // The queue's delay as it stands: input not yet framed plus processed samples not yet written.
    const auto& first = engineChannelRecords.front();
    const auto frameSize = RnNoiseCommonPlugin::frameSize;
    std::uint64_t remainder = first.inputBuffer.size();
    std::uint64_t delay = remainder;

    for (const auto& chunk : first.outputQueue)
        delay += frameSize - chunk->consumed;

    // A later section comes out silent, adding its length to the delay, while the delay is shorter than what the
    // section leaves unframed (a long one is padded up to that at once). The remainders repeat within a frame's
    // worth of blocks, and the delay never drops below the remainder, so one such round settles it.
    for (std::size_t block = 0; block < frameSize; ++block)
    {
        for (int start = 0; start < blockSize; start += sectionSize)
        {
            const auto frames = (std::uint64_t) engineFramesFor (std::min (sectionSize, blockSize - start));

            if (frames == 0)
                continue;

            remainder = (remainder + frames) % frameSize;

            if (frames >= RnNoiseCommonPlugin::longBlockSize)
                delay = std::max (delay, remainder);
            else if (delay < remainder)
                delay += frames;
        }
    }

    return delay;
}

int ProcessingChain::latencyFor (int blockSize) const noexcept
{
    if (denoiser == nullptr || blockSize <= 0)
        return 0;

    // The queue and RNNoise delay the 48 kHz stream, the forward converter the host's.
    const auto engineSideDelay = (double) (engineQueueDelayFor (blockSize) + rnnoiseDelay + converterDelay);
    return converterDelay + (int) std::lround (engineSideDelay * (double) hushling.sampleRate / (double) engineSampleRate);
}
