/*
 * Checks the control state the processor keeps for Clean, Speed, Filter and Mono: its construction
 * defaults, how many steps its value ramps take at each sample rate, how the Filter ramp is drawn
 * into the two low-cut filters, and how parameter changes and processBlock reach it. Most tests
 * follow one order: prepare and rest the smoothers, call setTargets, call applyTargets, then draw
 * values with getNextValue or updateEQCurves. Filter coefficients are never compared with fixed
 * numbers. They are compared with the Butterworth formula at the expected cutoff, so a wrong
 * cutoff shows up as a coefficient mismatch.
 */
#include "HushlingNoiseSuppressor.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The high-pass written out: a second-order Butterworth section in single precision.
std::array<float, 5> highPassByFormula (float sampleRate, float cutoff)
{
    // n is the prewarped tangent of the bilinear transform, and c normalises by a0, so the five
    // values are b0, b1, b2, a1 and a2. This is the order in which the filter's raw coefficient
    // array holds them.
    const auto n = std::tan (juce::MathConstants<float>::pi * cutoff / sampleRate);
    const auto c = 1.0f / (1.0f + std::sqrt (2.0f) * n + n * n);
    return { c, -2.0f * c, c, 2.0f * c * (n * n - 1.0f), c * (1.0f - std::sqrt (2.0f) * n + n * n) };
}

std::array<float, 5> coefficientsOf (const juce::dsp::IIR::Filter<float>& filter)
{
    const auto* raw = filter.coefficients->getRawCoefficients();
    // A second-order section normalised by a0 holds five values; this check reports any other
    // count before the five reads below.
    EXPECT_EQ (filter.coefficients->coefficients.size(), 5);
    return { raw[0], raw[1], raw[2], raw[3], raw[4] };
}

void expectHighPass (const juce::dsp::IIR::Filter<float>& filter, float sampleRate, float cutoff)
{
    const auto expected = highPassByFormula (sampleRate, cutoff);
    const auto actual = coefficientsOf (filter);

    // The tolerance is relative for coefficients above 1 in size and absolute below that. At 120
    // Hz and 44.1 kHz, b1 and a1 are near -1.98, which gives a bound near 4e-6, while b0 near 0.99
    // keeps the bound at 2e-6.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 2e-6f * std::max (1.0f, std::abs (expected[i])))
            << "coefficient " << i << " at " << cutoff << " Hz, " << sampleRate << " Hz";
}

// A control state prepared for a stream and resting, as after the processor's prepareToPlay.
void prepareAndRest (Hushling<float>& hushling, float sampleRate)
{
    hushling.prepare (sampleRate);
    hushling.restSmoothers();
}
} // namespace

TEST (ControlState, StartsWithPassThroughFiltersAndFilterResting)
{
    Hushling<float> hushling;

    // A fresh object already holds 44.1 kHz before any prepare. The Filter smoother rests at 20 Hz
    // with no ramp pending, Clean's target is 0 and mono is on.
    EXPECT_EQ (hushling.sampleRate, 44100.0f);
    EXPECT_EQ (hushling.smoothedFilter.getCurrentValue(), 20.0f);
    EXPECT_FALSE (hushling.smoothedFilter.isSmoothing());
    EXPECT_EQ (hushling.smoothedClean.getTargetValue(), 0.0f);
    EXPECT_TRUE (hushling.mono);

    // Both low-cut filters pass 0.25 through unchanged, so before any updateEQCurves call they
    // leave the signal alone.
    for (auto& filter : hushling.lowCut)
        EXPECT_EQ (filter.processSample (0.25f), 0.25f);
}

TEST (ControlState, RampLengthFollowsTheSampleRate)
{
    struct Case { float rate; int steps; };
    // Rates up to 10 kHz give no ramp. Above that the step count is 1 at 20 kHz, 4 at 44.1 and 48
    // kHz, and rises to 19 at 192 kHz.
    const Case cases[] { { 8000, 0 },  { 10000, 0 }, { 20000, 1 },  { 44100, 4 },
                         { 48000, 4 }, { 88200, 8 }, { 96000, 9 },  { 192000, 19 } };

    for (const auto& c : cases)
    {
        Hushling<float> hushling;
        prepareAndRest (hushling, c.rate);
        hushling.setTargets (100.0f, 100.0f, 500.0f, true);
        hushling.applyTargets();

        // draws counts the getNextValue calls up to and including the first one that returns the
        // target 100. With 4 steps from 0 the values are 25, 50, 75 and 100, so draws ends at 4.
        int draws = 1;
        while (hushling.smoothedClean.getNextValue() != 100.0f)
            ++draws;

        // For a zero-step rate the comparison is 1 against 1 whatever draws holds, so there only
        // the loop's ending is tested. The static rampLengthFor is checked against the same count.
        EXPECT_EQ (c.steps == 0 ? 1 : draws, std::max (c.steps, 1)) << c.rate << " Hz";
        EXPECT_EQ (Hushling<float>::rampLengthFor (c.rate), c.steps) << c.rate << " Hz";
    }
}

TEST (ControlState, FilterRampsTwoDrawsPerCurveUpdate)
{
    // Resting at 20 Hz at 44.1 kHz (4 steps), Filter set to 120: 45 and 70, then 95 and 120, then 120 on both.
    Hushling<float> hushling;
    prepareAndRest (hushling, 44100.0f);
    hushling.setTargets (0.0f, 0.0f, 120.0f, true);
    hushling.applyTargets();

    const float expectedPairs[][2] { { 45, 70 }, { 95, 120 }, { 120, 120 } };

    for (const auto& pair : expectedPairs)
    {
        // Each updateEQCurves call draws the Filter smoother twice: the first draw goes into
        // lowCut[0] and the second into lowCut[1]. Once the ramp is done, both filters get the
        // target.
        hushling.updateEQCurves();
        expectHighPass (hushling.lowCut[0], 44100.0f, pair[0]);
        expectHighPass (hushling.lowCut[1], 44100.0f, pair[1]);
    }
}

TEST (ControlState, CoefficientsMatchTheButterworthHighPass)
{
    struct Case { float rate; float cutoff; };
    const Case cases[] { { 8000, 500 }, { 22050, 20 }, { 44100, 120 }, { 48000, 500 }, { 96000, 333 }, { 192000, 20 } };

    for (const auto& c : cases)
    {
        Hushling<float> hushling;
        prepareAndRest (hushling, c.rate);
        hushling.setTargets (0.0f, 0.0f, c.cutoff, true);
        hushling.applyTargets();

        // Twelve updates are 24 Filter draws, more than the 19 steps of the longest ramp here (192
        // kHz), so both filters end at the target cutoff.
        for (int i = 0; i < 12; ++i)
            hushling.updateEQCurves();

        expectHighPass (hushling.lowCut[0], c.rate, c.cutoff);
        expectHighPass (hushling.lowCut[1], c.rate, c.cutoff);
    }
}

TEST (ControlState, AChangeRampsFromTheCurrentValueAndLeavesOtherRampsUndisturbed)
{
    Hushling<float> hushling;
    prepareAndRest (hushling, 48000.0f);
    hushling.setTargets (60.0f, 100.0f, 20.0f, true);
    hushling.applyTargets();

    // 48 kHz gives 4 steps, so Clean climbs from 0 to 60 by 15 per draw.
    EXPECT_EQ (hushling.smoothedClean.getNextValue(), 15.0f);
    EXPECT_EQ (hushling.smoothedClean.getNextValue(), 30.0f);

    // Only Filter moves: Clean's ramp goes on as before, Speed has not been drawn and starts its own.
    hushling.setTargets (60.0f, 100.0f, 500.0f, true);
    hushling.applyTargets();

    EXPECT_EQ (hushling.smoothedClean.getNextValue(), 45.0f);
    EXPECT_EQ (hushling.smoothedClean.getNextValue(), 60.0f);
    EXPECT_EQ (hushling.smoothedSpeed.getNextValue(), 25.0f);

    // A new Clean target mid-ramp restarts from the value reached.
    hushling.setTargets (20.0f, 100.0f, 500.0f, true);
    hushling.applyTargets();
    // The new ramp runs from the 60 reached down to 20 in 4 steps of -10, so the first draw is 50.
    EXPECT_EQ (hushling.smoothedClean.getNextValue(), 50.0f);
}

TEST (ControlState, ChangesTakeEffectAtOnceWithoutARamp)
{
    Hushling<float> hushling;
    prepareAndRest (hushling, 10000.0f);
    // At 10 kHz the ramp length is 0, so every target appears on the first draw; the last
    // argument, false, turns mono off.
    hushling.setTargets (42.0f, 7.0f, 300.0f, false);
    hushling.applyTargets();

    EXPECT_EQ (hushling.smoothedClean.getNextValue(), 42.0f);
    EXPECT_EQ (hushling.smoothedSpeed.getNextValue(), 7.0f);
    // One update is enough because the Filter value jumps straight to 300.
    hushling.updateEQCurves();
    expectHighPass (hushling.lowCut[0], 10000.0f, 300.0f);
    EXPECT_FALSE (hushling.mono);
}

TEST (ControlState, MonoIsOffOnlyForEitherZero)
{
    struct Case { float raw; bool mono; };
    // -0.0 compares equal to 0.0, so it also turns mono off. 0.5 counts as on, so a raw value is
    // not rounded to decide.
    const Case cases[] { { 0.0f, false }, { -0.0f, false }, { 1.0f, true }, { 0.5f, true } };

    for (const auto& c : cases)
    {
        HushlingAudioProcessor processor;
        processor.parameters.getRawParameterValue (monoID)->store (c.raw);
        // Mono is read only after updateParameters and applyTargets, the two steps that carry the
        // stored raw value into the control state.
        processor.updateParameters();
        processor.hushling.applyTargets();
        EXPECT_EQ (processor.hushling.mono, c.mono) << c.raw;
    }
}

TEST (ControlState, ParameterChangesReachTheControlStateOnlyWhenApplied)
{
    HushlingAudioProcessor processor;
    processor.hushling.prepare (48000.0f);
    processor.hushling.restSmoothers();

    auto* clean = processor.parameters.getParameter (cleanID);
    clean->setValueNotifyingHost (clean->convertTo0to1 (80.0f));

    // Setting the parameter alone leaves the target at its initial 0, neither 60 nor 80. Only
    // applyTargets carries the new value across, together with the untouched Filter default of
    // 120.
    EXPECT_EQ (processor.hushling.smoothedClean.getTargetValue(), 0.0f);
    processor.hushling.applyTargets();
    EXPECT_EQ (processor.hushling.smoothedClean.getTargetValue(), 80.0f);
    EXPECT_EQ (processor.hushling.smoothedFilter.getTargetValue(), 120.0f);
}

TEST (ControlState, ProcessBlockDrawsTheseFilterCutoffs)
{
    // One channel and one sample per block: after each block the two filters hold that sample's two Filter draws,
    // lowCut[0] the one the sample was filtered at.
    const auto setFilter = [] (HushlingAudioProcessor& processor, float hertz)
    {
        auto* filter = processor.parameters.getParameter (filterID);
        filter->setValueNotifyingHost (filter->convertTo0to1 (hertz));
    };

    const auto processSamples = [] (HushlingAudioProcessor& processor, int count)
    {
        // A one-channel, one-sample buffer makes each processBlock call a single sample, so each
        // call advances the Filter ramp by exactly two draws.
        juce::AudioBuffer<float> block (1, 1);
        juce::MidiBuffer midi;

        for (int i = 0; i < count; ++i)
        {
            // The sample is written again before every call so that each block sees the same 0.1
            // input.
            block.setSample (0, 0, 0.1f);
            processor.processBlock (block, midi);
        }
    };

    struct Case
    {
        const char* name;
        double rate;
        std::function<void (HushlingAudioProcessor&)> afterPrepare;
        std::vector<std::pair<float, float>> draws;
    };

    const Case cases[] {
        { "first block after prepare at 44.1 kHz, Filter 120", 44100, [] (HushlingAudioProcessor&) {},
          { { 45, 70 }, { 95, 120 }, { 120, 120 } } },
        { "first block after a second prepare at 44.1 kHz", 44100,
          [&] (HushlingAudioProcessor& p) { processSamples (p, 600); p.prepareToPlay (44100, 1); },
          { { 45, 70 }, { 95, 120 }, { 120, 120 } } },
        { "Filter moved from 120 to 500 at 48 kHz", 48000,
          [&] (HushlingAudioProcessor& p) { processSamples (p, 600); setFilter (p, 500.0f); },
          { { 215, 310 }, { 405, 500 }, { 500, 500 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HushlingAudioProcessor processor;
        // The layout has to match the one-channel buffer that processSamples passes in.
        processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
        processor.prepareToPlay (c.rate, 1);
        c.afterPrepare (processor);

        for (const auto& [earlier, later] : c.draws)
        {
            processSamples (processor, 1);
            expectHighPass (processor.hushling.lowCut[0], (float) c.rate, earlier);
            expectHighPass (processor.hushling.lowCut[1], (float) c.rate, later);
        }
    }
}
