#pragma once

#include <juce_core/juce_core.h>

// Range, step and default of each parameter, for every plug-in format: the VST3 parameters and the LV2 control
// ports offer the same values.
namespace ParameterRanges
{
inline juce::NormalisableRange<float> percentage() { return { 0.0f, 100.0f, 0.01f }; }
inline juce::NormalisableRange<float> filter() { return { 20.0f, 500.0f, 1.0f }; }

constexpr float cleanDefault = 60.0f;
constexpr float speedDefault = 100.0f;
constexpr float filterDefault = 120.0f;
constexpr bool monoDefault = true;

// The value a parameter takes when a host asks for `value`: clamped to the range and snapped to its step, by way
// of the normalised value a VST3 host sends, so that every format lands on the very same number.
inline float legalValue (const juce::NormalisableRange<float>& range, float value) noexcept
{
    return range.snapToLegalValue (range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (value))));
}

// A switch is on from half-way up, as a VST3 host's normalised value turns it on.
inline bool switchValue (float value) noexcept
{
    return value >= 0.5f;
}
} // namespace ParameterRanges
