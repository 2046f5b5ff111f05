#pragma once

// How late the plug-in's audio chain delivers a host's audio, for a fixed block size at a host rate. The plug-in
// reports no latency, so a renderer that wants the output to line up with the input has to know it itself.
namespace render
{
// Samples handed to the denoiser per host block: the host block converted to 48 kHz, truncated, computed with the
// same single-precision ratio as the chain.
int engineFramesPerBlock (double hostSampleRate, int blockSize);

// Delay of the denoiser's output queue in 48 kHz samples. The queue withholds a block's output while fewer samples are
// framed than the block needs, so the delay grows in whole blocks until it covers the largest unframed remainder.
int engineQueueDelay (int engineFramesPerBlock);

// The whole chain's delay in host samples: the queue's whole blocks, RNNoise's own delay of two 480-sample frames and
// the two 5-point Lagrange converters, each of which holds back 2 of its input samples (host side in, 48 kHz out).
int chainDelay (double hostSampleRate, int blockSize);

// Blocks whose 48 kHz share reaches this size make the denoiser pad with zeros mid-stream instead of waiting.
constexpr int largestWaitingEngineBlock = 23999;
} // namespace render
