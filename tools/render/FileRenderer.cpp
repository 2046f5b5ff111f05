#include "FileRenderer.h"

#include "AudioFiles.h"
#include "ChainDelay.h"
#include "ConfiguredPlugin.h"
#include "InputRecording.h"
#include "MutedFrames.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "StopSignals.h"

#include <cmath>

namespace render
{
namespace
{
void stopIfAsked()
{
    if (const auto signal = stopSignal())
        throw RenderStopped (signal);
}

// A damaged input can drive the plug-in to NaN or infinity; such a file is no render at all.
void checkFinite (const juce::AudioBuffer<float>& block, int start, int num, juce::int64 position, double sampleRate)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < num; ++i)
            if (! std::isfinite (block.getSample (channel, start + i)))
                throw RenderError ("the plug-in gave a sample that is not a number at "
                                   + juce::String ((double) (position + i) / sampleRate, 2)
                                   + " s (is the input damaged?); nothing was written");
}
} // namespace

RenderSummary renderFile (const RenderOptions& options)
{
    InputRecording input (options.input);
    checkOutput (options.input, options.output);

    const auto& format = input.format();
    const auto sampleRate = format.sampleRate;
    const auto numChannels = (int) format.numChannels;
    const auto blockSize = options.blockSize;

    if (engineFramesPerBlock (sampleRate, blockSize) > largestWaitingEngineBlock)
        throw RenderError ("--block " + juce::String (blockSize) + " is too large at " + juce::String (sampleRate)
                           + " Hz: the plug-in would pad it with silence");

    if (engineFramesPerBlock (sampleRate, blockSize) < 1)
        throw RenderError ("--block " + juce::String (blockSize) + " is too small at " + juce::String (sampleRate) + " Hz");

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    auto plugin = loadConfiguredPlugin (options, sampleRate, numChannels);
    stopIfAsked();

    // Written beside the output and moved into place at the end, so a failed or stopped render leaves no partial file.
    juce::TemporaryFile destination (options.output);
    auto writer = createWriter (options.output, destination.getFile(), format);
    const auto bitDepth = writer->getBitsPerSample();
    checkOutputSize (options.output, input.length(), numChannels, bitDepth);

    const auto delay = chainDelay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    MutedFrames muted (sampleRate);
    ProgressBar progress;
    juce::int64 written = 0;

    // Feeds the file and then silence until the delayed output has caught up with the input's end, which reading
    // can find earlier than the header said.
    for (juce::int64 fed = 0; written < input.length(); fed += blockSize)
    {
        stopIfAsked();
        block.clear();
        const auto toRead = (int) juce::jlimit<juce::int64> (0, blockSize, input.length() - fed);

        if (toRead > 0)
        {
            input.read (block, fed, toRead);
            muted.addInput (block, 0, toRead, fed);
        }

        plugin->processBlock (block, midi);

        const auto skip = (int) juce::jlimit<juce::int64> (0, blockSize, delay - fed);
        const auto toWrite = (int) juce::jmin<juce::int64> (blockSize - skip, input.length() - written);

        if (toWrite > 0)
        {
            checkFinite (block, skip, toWrite, written, sampleRate);

            if (! writer->writeFromAudioSampleBuffer (block, skip, toWrite))
                throw RenderError ("writing failed part-way: " + options.output.getFullPathName());

            muted.addOutput (block, skip, toWrite, written);
            written += toWrite;
        }

        progress.show ((double) written / (double) juce::jmax<juce::int64> (1, input.length()));
    }

    if (written == 0)
        throw RenderError ("the input holds no audio: " + options.input.getFullPathName());

    checkOutputSize (options.output, written, numChannels, bitDepth);
    plugin->releaseResources();
    stopIfAsked();
    writer.reset(); // finishes the file's header

    if (! destination.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + options.output.getFullPathName());

    RenderSummary summary;
    summary.seconds = (double) written / sampleRate;
    summary.claimedSeconds = (double) input.claimedLength() / sampleRate;
    summary.processingSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    summary.mutedShare = muted.share();
    summary.sampleRate = sampleRate;
    summary.numChannels = numChannels;
    summary.bitDepth = bitDepth;
    summary.delay = delay;
    return summary;
}
} // namespace render
