#include "Parameters.h"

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

    auto percentage = [] (const juce::String& id, const juce::String& name, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                            juce::NormalisableRange<float> { 0.0f, 100.0f, 0.01f },
                                                            defaultValue);
    };

    return {
        percentage (cleanID, cleanName, 60.0f),
        percentage (speedID, speedName, 100.0f),
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { filterID, versionHint }, filterName,
                                                     juce::NormalisableRange<float> { 20.0f, 500.0f, 1.0f },
                                                     120.0f),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { monoID, versionHint }, monoName, true),
    };
}
