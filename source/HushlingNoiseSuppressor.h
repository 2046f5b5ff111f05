#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <limits>

// The control state of one plug-in instance: the smoothed Clean, Speed and Filter values that steer the chain,
// the Mono switch and the low-cut filters (channel c of a block uses lowCut[c % 2]).
//
// Parameter changes arrive on any thread through setTargets(); the audio thread picks them up with
// applyTargets() before it draws from the smoothers, so the smoothers themselves are only ever touched by
// the thread that processes audio.
template <typename SampleType>
class Hushling
{
public:
    using Smoother = juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear>;

    static constexpr SampleType filterRestFrequency = 20;

    float sampleRate = 44100.0f;
    Smoother smoothedClean;
    Smoother smoothedSpeed;
    Smoother smoothedFilter { filterRestFrequency };
    bool mono = true;
    juce::dsp::IIR::Filter<SampleType> lowCut[2];

    // Ramp length of the smoothed values, in draws: 0.1 ms worth of samples. The constant is the
    // single-precision 0.0001, a hair below the exact value, so exact multiples of 10 kHz get one step less.
    static int rampLengthFor (float rate) noexcept
    {
        return (int) std::floor ((double) rate * (double) 0.0001f);
    }

    // Starts a new stream: clears both filters and gives them coefficients for the present Filter value.
    void prepare (float newSampleRate)
    {
        sampleRate = newSampleRate;
        resetFilters();
        lastCutoff[0] = lastCutoff[1] = std::numeric_limits<SampleType>::quiet_NaN();
        updateEQCurves();

        // The filters now hold second-order coefficients; sizing their state for them here, still cleared,
        // spares the audio thread the allocation the first filtered sample would otherwise make.
        resetFilters();
    }

    // Brings the three smoothers to rest (Clean and Speed at 0, Filter at 20 Hz) with the ramp length of the rate.
    void restSmoothers()
    {
        const auto rampLength = rampLengthFor (sampleRate);

        for (auto [smoother, restValue] : { std::pair { &smoothedClean, SampleType (0) },
                                            std::pair { &smoothedSpeed, SampleType (0) },
                                            std::pair { &smoothedFilter, filterRestFrequency } })
        {
            smoother->setCurrentAndTargetValue (restValue);
            smoother->reset (rampLength);
        }

        mono = true;
    }

    // Recomputes both filters' coefficients from two consecutive Filter draws: lowCut[0] gets the earlier,
    // lowCut[1] the later. The draws always happen, so ramps keep their timing; the arithmetic is skipped
    // when a filter's cutoff has not moved.
    void updateEQCurves() noexcept
    {
        const SampleType cutoffs[] { smoothedFilter.getNextValue(), smoothedFilter.getNextValue() };

        for (int index = 0; index < 2; ++index)
        {
            if (cutoffs[index] == lastCutoff[index])
                continue;

            *lowCut[index].coefficients
                = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeHighPass ((double) sampleRate, cutoffs[index]);
            lastCutoff[index] = cutoffs[index];
        }
    }

    // Any thread: hands over the latest parameter values.
    void setTargets (SampleType clean, SampleType speed, SampleType filter, bool monoOn) noexcept
    {
        latestClean.store (clean, std::memory_order_relaxed);
        latestSpeed.store (speed, std::memory_order_relaxed);
        latestFilter.store (filter, std::memory_order_relaxed);
        latestMono.store (monoOn, std::memory_order_relaxed);
    }

    // The audio thread, or any thread while no audio runs: aims the smoothers at the latest values. A target
    // that has not moved leaves its smoother's ramp undisturbed; a moved one starts a ramp from the current value.
    void applyTargets() noexcept
    {
        aim (smoothedClean, latestClean.load (std::memory_order_relaxed));
        aim (smoothedSpeed, latestSpeed.load (std::memory_order_relaxed));
        aim (smoothedFilter, latestFilter.load (std::memory_order_relaxed));
        mono = latestMono.load (std::memory_order_relaxed);
    }

private:
    // Equal within float precision: such a change is no change and must not restart a ramp.
    static bool isApproximatelyEqual (SampleType a, SampleType b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<SampleType>::min()
            || difference <= std::numeric_limits<SampleType>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    static void aim (Smoother& smoother, SampleType target) noexcept
    {
        if (! isApproximatelyEqual (target, smoother.getTargetValue()))
            smoother.setTargetValue (target);
    }

    void resetFilters()
    {
        const juce::dsp::ProcessSpec spec { (double) sampleRate, 0, 1 };

        for (auto& filter : lowCut)
        {
            filter.prepare (spec);
            filter.reset();
        }
    }

    SampleType lastCutoff[2] { std::numeric_limits<SampleType>::quiet_NaN(),
                               std::numeric_limits<SampleType>::quiet_NaN() };

    std::atomic<SampleType> latestClean { 0 };
    std::atomic<SampleType> latestSpeed { 0 };
    std::atomic<SampleType> latestFilter { filterRestFrequency };
    std::atomic<bool> latestMono { true };
};
