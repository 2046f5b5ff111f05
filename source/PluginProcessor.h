/*
 * Declares the object a host drives for one plug-in instance: it owns the parameter container, the
 * processing chain and a VST3 status object built over that chain. The constructor registers the
 * processor as listener for every parameter, and each change, like prepareToPlay, reloads all
 * values into the chain through updateParameters. The members after denoiserStatus only re-export
 * the chain's parts and helpers by reference or by forwarding.
 */
#pragma once

#include "ProcessingChain.h"
#include "vst3/DenoiserStatus.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The object a host talks to: buses, parameters, saved state and the audio chain of one plug-in instance.
class HushlingAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public juce::VST3ClientExtensions
{
public:
    HushlingAudioProcessor();
    ~HushlingAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Clears output channels that have no input, then lets the chain process the buffer in place.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    // Ignores a state whose root tag differs from the container's type; parameters the state omits
    // keep their current values.
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Accepts mono or stereo only, with the input matching the output.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Ignores which parameter changed and reloads all four values from the container.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The VST3 component offers IDenoiserStatus besides JUCE's own interfaces.
    std::int32_t queryIAudioProcessor (const Steinberg::TUID interfaceID, void** object) override;

    // Hands the current parameter values to the control state; safe on any thread.
    void updateParameters();

    juce::AudioProcessorValueTreeState parameters;
    ProcessingChain chain;
    // Declared after chain, which it is built from, so chain exists first and outlives it.
    DenoiserStatus denoiserStatus { chain };

    // The chain's parts and steering under the processor's own names.
    Hushling<float>& hushling { chain.hushling };
    std::shared_ptr<RnNoiseCommonPlugin>& denoiser { chain.denoiser };
    // References to the chain's two-element converter arrays, which the chain indexes by channel %
    // 2.
    std::unique_ptr<juce::LagrangeInterpolator> (&resamplerIn)[2] { chain.resamplerIn };
    std::unique_ptr<juce::LagrangeInterpolator> (&resamplerOut)[2] { chain.resamplerOut };
    static constexpr float engineSampleRate = ProcessingChain::engineSampleRate;

    // Clean 60 gives a threshold of 0.6.
    static float vadThresholdFor (float clean) noexcept { return ProcessingChain::vadThresholdFor (clean); }
    static std::uint32_t vadGracePeriodFor (float speed) noexcept { return ProcessingChain::vadGracePeriodFor (speed); }
    int engineFramesFor (int numSamples) const noexcept { return chain.engineFramesFor (numSamples); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HushlingAudioProcessor)
};
