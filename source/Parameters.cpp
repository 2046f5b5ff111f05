/*
 * Defines the parameters' IDs and display names and builds the layout of the plug-in's four
 * parameters: Clean and Speed as percentages, Filter in hertz, and the Mono switch as a boolean,
 * each taking its range and default from ParameterRanges.
 */
#include "Parameters.h"

#include "ParameterRanges.h"

const juce::String cleanID { "clean" };
const juce::String cleanName { "Clean" };
const juce::String speedID { "speed" };
const juce::String speedName { "Speed" };
const juce::String filterID { "filter" };
const juce::String filterName { "Filter" };
const juce::String monoID { "mono" };
const juce::String monoName { "Mono" };

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    constexpr int versionHint = 1;

    auto floatParameter = [] (const juce::String& id, const juce::String& name,
                              juce::NormalisableRange<float> range, float defaultValue)
    {
        // Each float parameter pairs its fixed ID with the shared version hint; its bounds and
        // step come from the range passed in.
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name, range, defaultValue);
    };

    using namespace ParameterRanges;

    return {
        floatParameter (cleanID, cleanName, percentage(), cleanDefault),
        floatParameter (speedID, speedName, percentage(), speedDefault),
        floatParameter (filterID, filterName, filter(), filterDefault),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { monoID, versionHint }, monoName, monoDefault),
    };
}
