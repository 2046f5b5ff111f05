#pragma once

#include "HushlingNoiseSuppressor.h"
#include "RnNoiseCommonPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The object a host talks to: buses, parameters, saved state and the audio chain of one plug-in instance.
class HushlingAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    HushlingAudioProcessor();
    ~HushlingAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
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
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Hands the current parameter values to the control state; safe on any thread.
    void updateParameters();

    // The engine's steering for one block, all in single precision: Clean becomes the voice threshold, Speed the
    // grace period in 10 ms frames (truncated, so Speed 60 gives 199).
    static float vadThresholdFor (float clean) noexcept { return clean / 100.0f; }
    static std::uint32_t vadGracePeriodFor (float speed) noexcept { return (std::uint32_t) (int) ((speed / -100.0f + 1.0f) * 500.0f); }

    // The number of 48 kHz samples the engine receives for a block of the host's.
    int engineFramesFor (int numSamples) const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    Hushling<float> hushling;
    std::shared_ptr<RnNoiseCommonPlugin> denoiser;
    float engineSampleRate = 48000.0f;
    std::unique_ptr<juce::LagrangeInterpolator> resamplerIn[2];
    std::unique_ptr<juce::LagrangeInterpolator> resamplerOut[2];

private:
    // Engine rate over host rate, divided in single precision as the converters have always been given it.
    double rateRatio() const noexcept { return (double) (engineSampleRate / hushling.sampleRate); }
    bool isReadyFor (const juce::AudioBuffer<float>& buffer) const noexcept;
    void processSection (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void filterAndFold (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // The engine's pointer arrays hold up to 8 channels; the accepted layouts carry one or two.
    static constexpr int maxChannels = 8;
    // Hosts that announce a tiny block size, or none, still get ordinary blocks processed in one piece.
    static constexpr int minimumSectionSize = 512;

    // Sized in prepareToPlay for the announced block size, so that the audio thread never allocates:
    // one 48 kHz work channel per engine channel, and the pointers handed to the engine.
    int sectionSize = 0;
    std::vector<std::vector<float>> engineChannels;
    std::vector<float*> enginePointers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HushlingAudioProcessor)
};
