#pragma once

#include "HushlingNoiseSuppressor.h"
#include "RnNoiseCommonPlugin.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// The audio chain of one plug-in instance, whatever the plug-in format: each channel converted to 48 kHz, denoised
// and gated by the engine as Clean and Speed steer it, converted back to the host's rate, low-cut and, if Mono is on,
// folded to the channels' average. Plain C++ over JUCE's DSP classes: no processor, no message thread, no window.
class ProcessingChain
{
public:
    static constexpr float engineSampleRate = 48000.0f;
    // The engine's pointer arrays hold up to 8 channels; the plug-ins carry one or two.
    static constexpr int maxChannels = 8;

    // The host rates the chain runs at. 8 kHz is the lowest rate speech is recorded at; below it the converters
    // would turn every host sample into more than six at 48 kHz, and the work buffers grow without bound as the rate
    // falls (a 512-sample block at 1 Hz is 24.6 million). 768 kHz is the highest rate interfaces offer: sixteen
    // host samples per engine sample.
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 768000.0;

    // Samples beyond this many times full scale (+60 dB) are clipped to it on the way in; no recording comes near.
    // From some 1e15 times full scale on, RNNoise's band and pitch energies, sums of up to a few thousand squared
    // samples on its 16-bit scale, overflow in single precision and leave its recurrent state not a number for good.
    // Up to this bound the largest such sum stays below 1e19, and even the product of two below 1e38.
    static constexpr float maximumInputLevel = 1000.0f;

    // Starts a stream of `channelCount` channels at `sampleRate`, sized for blocks of up to `maximumBlockSize`
    // samples. A rate outside the range above, or too many channels, leaves no stream: every block then comes out
    // silent and the latency is 0.
    void prepare (double sampleRate, int channelCount, int maximumBlockSize);

    // Blocks longer than this are processed in sections of this size, which the chain is sized for.
    static int sectionSizeFor (int maximumBlockSize) noexcept { return std::max (maximumBlockSize, minimumSectionSize); }

    // Drops the engine and the converters; blocks come out silent until the next prepare.
    void release();

    // Any thread: the parameter values that the next block picks up.
    void setParameters (float clean, float speed, float filter, bool mono) noexcept
    {
        hushling.setTargets (clean, speed, filter, mono);
    }

    bool isReadyFor (int numChannels) const noexcept;

    // True when the last prepare accepted the stream but could not make the denoiser (no address space or memory
    // for RNNoise): every block comes out silent, and a tool should say so rather than write that silence.
    bool couldNotMakeDenoiser() const noexcept { return denoiser != nullptr && denoiser->couldNotMakeStates(); }

    // Audio thread: processes a block in place, allocating nothing and taking no lock. A block the chain is not
    // prepared for (before prepare, after release, another channel count) comes out silent.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // The engine's steering for one block, all in single precision: Clean becomes the voice threshold, Speed the
    // grace period in 10 ms frames (truncated, so Speed 60 gives 199).
    static float vadThresholdFor (float clean) noexcept { return clean / 100.0f; }
    static std::uint32_t vadGracePeriodFor (float speed) noexcept { return (std::uint32_t) (int) ((speed / -100.0f + 1.0f) * 500.0f); }

    // The number of 48 kHz samples the engine receives for a block of the host's.
    int engineFramesFor (int numSamples) const noexcept;

    // How late the chain delivers its input, in host samples, once blocks of `blockSize` have run for a while:
    // the engine's queue delay (as it stands now, and as such blocks will still grow it), RNNoise's own two frames
    // and the two converters' two input samples each. Constant while the block size is.
    int latencyFor (int blockSize) const noexcept;

    Hushling<float> hushling;
    std::shared_ptr<RnNoiseCommonPlugin> denoiser;
    std::unique_ptr<juce::LagrangeInterpolator> resamplerIn[2];
    std::unique_ptr<juce::LagrangeInterpolator> resamplerOut[2];

private:
    // Engine rate over host rate, divided in single precision as the converters have always been given it.
    double rateRatio() const noexcept { return (double) (engineSampleRate / hushling.sampleRate); }
    void processSection (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;
    void filterAndFold (float* const* channels, int numChannels, int startSample, int numSamples) noexcept;
    std::uint64_t engineQueueDelayFor (int blockSize) const noexcept;

    // Hosts that announce a tiny block size, or none, still get ordinary blocks processed in one piece.
    static constexpr int minimumSectionSize = 512;
    // RNNoise's overlap-add synthesis holds back one frame and its model looks one frame ahead.
    static constexpr int rnnoiseDelay = 2 * (int) RnNoiseCommonPlugin::frameSize;
    // A 5-point Lagrange converter delays its input by two samples.
    static constexpr int converterDelay = 2;

    // Sized in prepare for the announced block size, so that the audio thread never allocates:
    // one 48 kHz work channel per engine channel, and the pointers handed to the engine.
    int sectionSize = 0;
    std::vector<std::vector<float>> engineChannels;
    std::vector<float*> enginePointers;
};
