/*
 * Renders one file through the plug-in. The input is opened with JUCE's reader for the formats
 * JUCE handles and with FFmpeg otherwise, the block size is checked against the plug-in's limits,
 * and a configured plug-in is loaded. Blocks then stream through processBlock; the first
 * chainDelay samples of output are dropped, and silence is fed after the input ends until the
 * output is exactly as long as the input. Output goes to a temporary file that replaces the target
 * only at the end, and a stop signal checked between steps throws RenderStopped.
 */
#include "FileRenderer.h"

#include "AudioFiles.h"
#include "ChainDelay.h"
#include "ConfiguredPlugin.h"
#include "InputRecording.h"
#include "MediaFiles.h"
#include "MutedFrames.h"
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
    // Only the range about to be written is checked. The position is reported in seconds: at 48000
    // Hz, a bad sample at written 96000 shows as 2.00 s.
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < num; ++i)
            if (! std::isfinite (block.getSample (channel, start + i)))
                throw RenderError ("the plug-in gave a sample that is not a number at "
                                   + juce::String ((double) (position + i) / sampleRate, 2)
                                   + " s (is the input damaged?); nothing was written");
}

bool isJuceInput (const juce::File& file)
{
    return file.hasFileExtension (".wav;.aif;.aiff;.flac;.ogg");
}

// JUCE reads its own formats (and tells a lying header); FFmpeg reads the rest, Ogg Opus included, and pipes.
std::unique_ptr<AudioSource> openInput (const RenderOptions& options)
{
    if (options.inputFromPipe)
        return media::openReader ("-", options.stream);

    // The JUCE path is used when FFmpeg is unavailable, or for a JUCE extension when no stream was
    // chosen (stream below 0).
    if (! media::available() || (isJuceInput (options.input) && options.stream < 0))
    {
        try
        {
            return std::make_unique<InputRecording> (options.input);
        }
        catch (const RenderError&)
        {
            // An .ogg file JUCE cannot read, such as Ogg Opus, falls through to FFmpeg; any other
            // failure is rethrown.
            if (! media::available() || ! options.input.hasFileExtension (".ogg"))
                throw;
        }
    }

    // The FFmpeg path still requires a regular, readable file.
    InputRecording::checkReadable (options.input);
    return media::openReader (options.input.getFullPathName(), options.stream);
}

std::unique_ptr<AudioSink> openOutput (const RenderOptions& options, const juce::File& destination, const AudioSource& input)
{
    if (options.outputToPipe)
        return media::createWriter (options.format.isEmpty() ? "wav" : options.format, "-", input);

    if (isPcmFile (options.output))
        return createPcmWriter (options.output, destination, input.format());

    // Non-PCM outputs go through FFmpeg, with the format named by the extension without its dot.
    return media::createWriter (options.output.getFileExtension().substring (1), destination.getFullPathName(), input);
}
} // namespace

RenderSummary renderFile (const RenderOptions& options, const std::function<void (double)>& showProgress)
{
    const auto input = openInput (options);

    if (! options.outputToPipe)
        checkOutput (options.inputFromPipe ? juce::File() : options.input, options.output);

    const auto& format = input->format();
    const auto sampleRate = format.sampleRate;
    const auto numChannels = format.numChannels;
    const auto blockSize = options.blockSize;

    // The block, converted to 48 kHz, must be between 1 and largestWaitingEngineBlock frames: at
    // 44100 Hz, a block of 512 gives (int)(512 × 1.0884…) = 557.
    if (engineFramesPerBlock (sampleRate, blockSize) > largestWaitingEngineBlock)
        throw RenderError ("--block " + juce::String (blockSize) + " is too large at " + juce::String (sampleRate)
                           + " Hz: the plug-in would pad it with silence");

    if (engineFramesPerBlock (sampleRate, blockSize) < 1)
        throw RenderError ("--block " + juce::String (blockSize) + " is too small at " + juce::String (sampleRate) + " Hz");

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    // Processing time includes loading the plug-in.
    auto plugin = loadConfiguredPlugin (options, sampleRate, numChannels);
    stopIfAsked();

    // A file is written beside the output and moved into place at the end, so a failed or stopped render leaves no
    // partial file.
    std::optional<juce::TemporaryFile> destination;
    if (! options.outputToPipe)
        destination.emplace (options.output);

    auto writer = openOutput (options, destination ? destination->getFile() : juce::File(), *input);
    const auto pcm = ! options.outputToPipe && isPcmFile (options.output);
    const auto bitDepth = pcm ? outputBitDepth (format, options.output) : 0;
    // The size is checked up front when the length is known, and again at the end with the count
    // actually written.
    if (pcm && input->knownLength() > 0)
        checkOutputSize (options.output, input->knownLength(), numChannels, bitDepth);

    const auto delay = chainDelay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    MutedFrames muted (sampleRate);
    juce::int64 fed = 0, read = 0, written = 0;
    bool ended = false;

    // Feeds the input and then silence until the delayed output has caught up with the input's end, which reading
    // finds wherever it is.
    while (! ended || written < read)
    {
        stopIfAsked();
        block.clear();

        // A short read marks the end; after that, only the cleared, silent block is fed.
        if (! ended)
        {
            const auto got = input->read (block, blockSize);
            muted.addInput (block, 0, got, read);
            read += got;
            ended = got < blockSize;
        }

        plugin->processBlock (block, midi);

        // skip counts the samples of this block that still belong to the delay. With delay 1000
        // and block 512, the first block skips 512, the second skips 488 and writes 24, and later
        // blocks skip 0.
        const auto skip = (int) juce::jlimit<juce::int64> (0, blockSize, delay - fed);
        // Writing is capped at read − written, so the output never grows longer than the input.
        const auto toWrite = (int) juce::jmin<juce::int64> (blockSize - skip, read - written);
        fed += blockSize;

        if (toWrite > 0)
        {
            checkFinite (block, skip, toWrite, written, sampleRate);
            writer->write (block, skip, toWrite);
            muted.addOutput (block, skip, toWrite, written);
            written += toWrite;
        }

        if (showProgress && input->knownLength() > 0)
            showProgress ((double) written / (double) input->knownLength());
    }

    // No output was written, so the temporary file is discarded when destination goes out of
    // scope.
    if (written == 0)
        throw RenderError ("the input holds no audio: "
                           + (options.inputFromPipe ? juce::String ("standard input") : options.input.getFullPathName()));

    if (pcm)
        checkOutputSize (options.output, written, numChannels, bitDepth);
    plugin->releaseResources();
    // This is the last stop check before finish and the move, so a stop here still leaves no
    // output file.
    stopIfAsked();
    writer->finish();

    // Replaces the target with the finished temporary file in one step.
    if (destination && ! destination->overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + options.output.getFullPathName());

    RenderSummary summary;
    summary.seconds = (double) written / sampleRate;
    // This is negative when the input's header count was damaged.
    summary.claimedSeconds = (double) input->claimedLength() / sampleRate;
    summary.processingSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    summary.mutedShare = muted.share();
    summary.sampleRate = sampleRate;
    summary.numChannels = numChannels;
    summary.encoding = writer->encoding();
    summary.delay = delay;
    return summary;
}
} // namespace render
