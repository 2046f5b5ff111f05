/*
 * Denoises a block of several channels with one RNNoise state each over a shared framing: input is
 * scaled and buffered, every complete frame is denoised into a chunk, frames are gated jointly by
 * the largest voice probability of any channel, and output is read from the chunk queues. The
 * counters framesProduced, readFrame and lastVoiceFrame are shared, so every channel's buffer and
 * queue stay the same length. Chunks move between each channel's queue and pool, so once reserve
 * has run, steady processing allocates nothing. initialize must precede process; with no states,
 * process writes silence.
 */
#include "RnNoiseCommonPlugin.h"

#include <algorithm>
#include <iterator>

RnNoiseCommonPlugin::RnNoiseCommonPlugin (std::uint32_t channelCountToUse)
    : channelCount (channelCountToUse)
{
}

void RnNoiseCommonPlugin::initialize()
{
    // Clearing first makes a repeated call replace the states instead of adding channels.
    channels.clear();
    createDenoiseState();
}

void RnNoiseCommonPlugin::createDenoiseState()
{
    // Frame indices restart at zero with the new states.
    framesProduced = 0;
    lastVoiceFrame = 0;
    readFrame = 0;
    statesMissing = false;

    for (std::uint32_t i = 0; i < channelCount; ++i)
    {
        DenoiseState* const state = rnnoise_create();

        // A channel without a state would break the shared framing, so the engine keeps none.
        if (state == nullptr)
        {
            // Drops the states made so far; their shared_ptr deleters destroy them.
            channels.clear();
            statesMissing = true;
            return;
        }

        // Should making the owner throw, shared_ptr calls the deleter on the new state first.
        channels.push_back ({ i, std::shared_ptr<DenoiseState> (state, rnnoise_destroy), {}, {}, {} });
    }
}

void RnNoiseCommonPlugin::reserve (std::size_t maximumBlockFrames)
{
    // After a call, the queue holds the delay less the unframed remainder; during a call, one block more.
    // The delay stays below a block plus a frame, so two blocks and two frames, plus the partly read chunk
    // at either end, bound the queue.
    const std::size_t queueLength = (2 * maximumBlockFrames + 2 * frameSize) / frameSize + 2;

    for (auto& channel : channels)
    {
        // Room for a remainder below one frame plus a whole block.
        channel.inputBuffer.reserve (maximumBlockFrames + frameSize);
        channel.outputQueue.reserve (queueLength);
        channel.chunkPool.reserve (queueLength);

        // Counts chunks already queued, so a repeated call never raises a channel's total above
        // queueLength.
        while (channel.chunkPool.size() + channel.outputQueue.size() < queueLength)
            channel.chunkPool.push_back (std::make_unique<OutputChunk>());
    }
}

void RnNoiseCommonPlugin::process (const float* const* in,
                                   float* const* out,
                                   std::size_t sampleFrames,
                                   float vadThreshold,
                                   std::uint32_t vadGracePeriod)
{
    // An empty block touches neither the output nor the counters.
    if (sampleFrames == 0)
        return;

    if (channels.empty())
    {
        writeSilence (out, sampleFrames);
        return;
    }

    const std::uint64_t gracePeriod = std::max (vadGracePeriod, minimumGracePeriod);

    appendInput (in, sampleFrames);
    const std::size_t newFrames = denoiseCompleteFrames();
    // Counted before gating: gateNewFrames derives each new frame's index from the updated total.
    framesProduced += newFrames;

    if (newFrames > 0)
    {
        gateNewFrames (newFrames, vadThreshold, gracePeriod);
        rescaleNewFrames (newFrames);
    }

    writeOutput (out, sampleFrames);
}

void RnNoiseCommonPlugin::appendInput (const float* const* in, std::size_t sampleFrames)
{
    for (auto& channel : channels)
    {
        auto& buffer = channel.inputBuffer;
        const std::size_t start = buffer.size();
        const float* const source = in[channel.channelIndex];

        buffer.insert (buffer.end(), source, source + sampleFrames);
        std::for_each (buffer.begin() + static_cast<std::ptrdiff_t> (start), buffer.end(), [] (float& sample) {
            // Only the newly appended samples are scaled; the remainder before start already was.
            sample *= sampleScale;
        });
    }
}

std::size_t RnNoiseCommonPlugin::denoiseCompleteFrames()
{
    // The front channel stands for all, since every channel receives the same number of samples.
    const std::size_t newFrames = channels.front().inputBuffer.size() / frameSize;

    for (auto& channel : channels)
    {
        for (std::size_t k = 0; k < newFrames; ++k)
        {
            std::unique_ptr<OutputChunk> chunk;

            if (channel.chunkPool.empty())
            {
                chunk = std::make_unique<OutputChunk>();
            }
            else
            {
                chunk = std::move (channel.chunkPool.back());
                channel.chunkPool.pop_back();
            }

            chunk->consumed = 0;
            // framesProduced still excludes this block's frames, so the k-th new frame gets index
            // framesProduced + k.
            chunk->frameIndex = framesProduced + k;
            // Voice unless gateNewFrames finds the frame below the threshold on every channel.
            chunk->gate = GateState::Voice;
            chunk->vadProbability = rnnoise_process_frame (channel.denoiseState.get(),
                                                           chunk->samples.data(),
                                                           channel.inputBuffer.data() + frameSize * k);
            channel.outputQueue.push_back (std::move (chunk));
        }

        // erase moves the remainder to the front and keeps the capacity.
        auto& buffer = channel.inputBuffer;
        buffer.erase (buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (frameSize * newFrames));
    }

    return newFrames;
}

void RnNoiseCommonPlugin::gateNewFrames (std::size_t newFrames, float vadThreshold, std::uint64_t gracePeriod)
{
    // The new chunks are the last newFrames of each queue.
    const std::size_t firstNewPosition = channels.front().outputQueue.size() - newFrames;

    for (std::size_t i = 0; i < newFrames; ++i)
    {
        const std::uint64_t frameIndex = framesProduced - newFrames + i;
        const std::size_t position = firstNewPosition + i;

        float largestProbability = 0.0f;
        for (const auto& channel : channels)
            largestProbability = std::max (largestProbability, channel.outputQueue[position]->vadProbability);

        if (largestProbability >= vadThreshold)
        {
            lastVoiceFrame = frameIndex;
            continue;
        }

        // Example: lastVoiceFrame 10 and gracePeriod 20 leave frames 11 to 30 in Grace, still
        // passed through, and mute frame 31 on, since 21 > 20.
        const GateState gate = frameIndex - lastVoiceFrame > gracePeriod ? GateState::Muted : GateState::Grace;
        for (auto& channel : channels)
            channel.outputQueue[position]->gate = gate;
    }
}

void RnNoiseCommonPlugin::rescaleNewFrames (std::size_t newFrames)
{
    // Dividing returns the denoised samples to the host's float scale.
    for (auto& channel : channels)
        for (auto chunk = channel.outputQueue.end() - static_cast<std::ptrdiff_t> (newFrames);
             chunk != channel.outputQueue.end();
             ++chunk)
            for (float& sample : (*chunk)->samples)
                sample /= sampleScale;
}

void RnNoiseCommonPlugin::writeOutput (float* const* out, std::size_t sampleFrames)
{
    const auto& queue = channels.front().outputQueue;
    const std::uint64_t queuedFrames = framesProduced - readFrame;
    // The front chunk is frame readFrame, so its consumed samples are subtracted from the queued
    // frames' total.
    const std::uint64_t available = queue.empty() ? 0 : frameSize * queuedFrames - queue.front()->consumed;

    // Below a long block, wait until the whole block is queued: the delay then grows in whole blocks.
    if (sampleFrames < longBlockSize && available < sampleFrames)
    {
        writeSilence (out, sampleFrames);
        return;
    }

    for (auto& channel : channels)
        writeChannelOutput (channel, out[channel.channelIndex], sampleFrames);

    const auto unread = std::find_if (queue.begin(), queue.end(), [] (const auto& chunk) {
        return chunk->consumed < frameSize;
    });
    // When every chunk is read, the last one stays queued fully consumed, which makes available 0
    // on the next call.
    readFrame = unread != queue.end() ? (*unread)->frameIndex : framesProduced - 1;

    recycleSpentChunks();
}

void RnNoiseCommonPlugin::writeChannelOutput (ChannelData& channel, float* out, std::size_t sampleFrames)
{
    std::size_t written = 0;

    for (auto& chunk : channel.outputQueue)
    {
        if (written == sampleFrames)
            break;

        const std::size_t take = std::min (frameSize - static_cast<std::size_t> (chunk->consumed),
                                           sampleFrames - written);
        const float* const start = chunk->samples.data() + chunk->consumed;

        if (chunk->gate == GateState::Muted)
            std::fill_n (out + written, take, 0.0f);
        else
            std::copy_n (start, take, out + written);

        chunk->consumed += take;
        written += take;
    }

    // A long block may find too few samples queued; the rest of it is zeroed.
    std::fill (out + written, out + sampleFrames, 0.0f);
}

void RnNoiseCommonPlugin::recycleSpentChunks()
{
    const std::size_t queueLength = channels.front().outputQueue.size();
    const std::uint64_t keptFrames = framesProduced - readFrame;

    // Nothing has been fully read beyond the kept frames.
    if (queueLength <= keptFrames)
        return;

    const auto spent = static_cast<std::ptrdiff_t> (queueLength - keptFrames);

    for (auto& channel : channels)
    {
        auto& queue = channel.outputQueue;
        // The same number of front chunks goes back to each channel's pool, keeping the queues
        // equal in length.
        std::move (queue.begin(), queue.begin() + spent, std::back_inserter (channel.chunkPool));
        queue.erase (queue.begin(), queue.begin() + spent);
    }
}

void RnNoiseCommonPlugin::writeSilence (float* const* out, std::size_t sampleFrames) const
{
    // Uses channelCount rather than channels, so all outputs are zeroed even when no states were
    // made.
    for (std::uint32_t c = 0; c < channelCount; ++c)
        std::fill_n (out[c], sampleFrames, 0.0f);
}
