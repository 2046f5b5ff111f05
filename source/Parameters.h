#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter IDs are what hosts store automation and projects under: they never change.
extern const juce::String cleanID;
extern const juce::String cleanName;
extern const juce::String speedID;
extern const juce::String speedName;
extern const juce::String filterID;
extern const juce::String filterName;
extern const juce::String monoID;
extern const juce::String monoName;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
