#include "ChainDelay.h"

#include <cmath>

namespace render
{
namespace
{
constexpr int engineSampleRate = 48000;
constexpr int rnnoiseFrame = 480;
// RNNoise's overlap-add synthesis holds back one frame, and its model looks one frame ahead: 20 ms, measured
// through the bundle by cross-correlating speech in and out.
constexpr int rnnoiseDelay = 2 * rnnoiseFrame;
constexpr int converterDelay = 2;
} // namespace

int engineFramesPerBlock (double hostSampleRate, int blockSize)
{
    const auto ratio = (double) ((float) engineSampleRate / (float) hostSampleRate);
    return (int) ((double) blockSize * ratio);
}

int engineQueueDelay (int framesPerBlock)
{
    if (framesPerBlock <= 0)
        return 0;

    // The remainders left unframed repeat after at most one frame's worth of blocks; by then the delay has settled.
    long long received = 0, delivered = 0;
    int delay = 0;

    for (int block = 0; block < rnnoiseFrame; ++block)
    {
        received += framesPerBlock;
        const auto framed = received / rnnoiseFrame * rnnoiseFrame;

        if (framed - delivered < framesPerBlock)
            delay += framesPerBlock;
        else
            delivered += framesPerBlock;
    }

    return delay;
}

int chainDelay (double hostSampleRate, int blockSize)
{
    const auto framesPerBlock = engineFramesPerBlock (hostSampleRate, blockSize);

    // The queue only ever holds back whole blocks, and a 48 kHz block stands for exactly one host block.
    const auto queuedBlocks = framesPerBlock > 0 ? engineQueueDelay (framesPerBlock) / framesPerBlock : 0;

    // RNNoise and the return converter delay the 48 kHz stream; in host samples that is scaled by the rate ratio.
    const auto hostSamplesPerEngineSample = hostSampleRate / engineSampleRate;
    const auto engineSideDelay = (rnnoiseDelay + converterDelay) * hostSamplesPerEngineSample;

    return queuedBlocks * blockSize + converterDelay + (int) std::lround (engineSideDelay);
}
} // namespace render
