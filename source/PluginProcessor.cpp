#include "PluginProcessor.h"

#include "Parameters.h"
#include "StateFrame.h"
#include "PluginEditor.h"

namespace
{
const juce::String* const parameterIDs[] { &cleanID, &speedID, &filterID, &monoID };
}

HushlingAudioProcessor::HushlingAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (auto* id : parameterIDs)
        parameters.addParameterListener (*id, this);
}

HushlingAudioProcessor::~HushlingAudioProcessor()
{
    for (auto* id : parameterIDs)
        parameters.removeParameterListener (*id, this);
}

const juce::String HushlingAudioProcessor::getName() const { return "Hushling Noise Suppressor"; }

void HushlingAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channelCount = getTotalNumOutputChannels();

    // Whatever an earlier stream left goes first. A rate the chain cannot run at leaves no stream, and
    // every block comes out silent until a usable prepare.
    releaseResources();

    if (sampleRate <= 0.0 || channelCount > maxChannels)
        return;

    hushling.prepare ((float) sampleRate);

    // Work buffers and engine are sized for the announced block size, so that the audio thread never allocates.
    // A section's return conversion may read one 48 kHz sample past its own: room for that too.
    sectionSize = std::max (maximumExpectedSamplesPerBlock, minimumSectionSize);
    const auto workCapacity = (size_t) engineFramesFor (sectionSize) + 1;

    denoiser = std::make_shared<RnNoiseCommonPlugin> ((std::uint32_t) channelCount);
    denoiser->initialize();
    denoiser->reserve (workCapacity);

    for (auto* resamplers : { &resamplerIn, &resamplerOut })
        for (auto& resampler : *resamplers)
            resampler = std::make_unique<juce::LagrangeInterpolator>();

    hushling.restSmoothers();
    updateParameters();
    hushling.applyTargets();

    engineChannels.assign ((size_t) channelCount, {});
    enginePointers.assign ((size_t) channelCount, nullptr);

    for (auto& channel : engineChannels)
        channel.reserve (workCapacity);
}

void HushlingAudioProcessor::releaseResources()
{
    denoiser.reset();

    for (auto* resamplers : { &resamplerIn, &resamplerOut })
        for (auto& resampler : *resamplers)
            resampler.reset();
}

void HushlingAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (! isReadyFor (buffer))
    {
        buffer.clear();
        return;
    }

    // A single NaN or infinity would poison RNNoise's recurrent state for as long as the stream runs.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    // A block longer than the host announced is processed in sections of the announced size, which the
    // work buffers are sized for. An empty block is one empty section: it still advances Clean and Speed.
    const auto numSamples = buffer.getNumSamples();
    int start = 0;

    do
    {
        const auto length = std::min (sectionSize, numSamples - start);
        processSection (buffer, start, length);
        start += length;
    }
    while (start < numSamples);
}

int HushlingAudioProcessor::engineFramesFor (int numSamples) const noexcept
{
    return (int) ((double) numSamples * rateRatio());
}

bool HushlingAudioProcessor::isReadyFor (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return denoiser != nullptr && buffer.getNumChannels() == (int) engineChannels.size();
}

void HushlingAudioProcessor::processSection (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    hushling.applyTargets();

    const auto numChannels = buffer.getNumChannels();
    const auto ratio = rateRatio();
    const auto engineFrames = engineFramesFor (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& work = engineChannels[(size_t) channel];
        work.resize ((size_t) engineFrames + 1);
        resamplerIn[channel % 2]->process (1.0 / ratio, buffer.getReadPointer (channel) + startSample,
                                            work.data(), engineFrames);
        enginePointers[(size_t) channel] = work.data();
    }

    const auto clean = hushling.smoothedClean.getNextValue();
    const auto speed = hushling.smoothedSpeed.getNextValue();
    denoiser->process (enginePointers.data(), enginePointers.data(), (size_t) engineFrames,
                       vadThresholdFor (clean), vadGracePeriodFor (speed));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The return conversion may take one sample beyond the section's own; the last one stands in for it.
        auto& work = engineChannels[(size_t) channel];
        work[(size_t) engineFrames] = engineFrames > 0 ? work[(size_t) engineFrames - 1] : 0.0f;
        resamplerOut[channel % 2]->process (ratio, work.data(), buffer.getWritePointer (channel) + startSample, numSamples);
    }

    if (numChannels > 0 && numSamples > 0)
        filterAndFold (buffer, startSample, numSamples);
}

void HushlingAudioProcessor::filterAndFold (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& lowCut = hushling.lowCut[channel % 2];
        auto* samples = buffer.getWritePointer (channel) + startSample;

        for (int i = 0; i < numSamples; ++i)
        {
            hushling.updateEQCurves();
            samples[i] = lowCut.processSample (samples[i]);
        }
    }

    if (! hushling.mono)
        return;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        float sum = 0.0f;

        for (int channel = 0; channel < numChannels; ++channel)
            sum += buffer.getSample (channel, i);

        const auto average = sum / (float) numChannels;

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, average);
    }
}

double HushlingAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool HushlingAudioProcessor::acceptsMidi() const { return false; }
bool HushlingAudioProcessor::producesMidi() const { return false; }
bool HushlingAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* HushlingAudioProcessor::createEditor() { return new HushlingAudioProcessorEditor (*this, parameters); }
bool HushlingAudioProcessor::hasEditor() const { return true; }

int HushlingAudioProcessor::getNumPrograms() { return 1; }
int HushlingAudioProcessor::getCurrentProgram() { return 0; }
void HushlingAudioProcessor::setCurrentProgram (int) {}
const juce::String HushlingAudioProcessor::getProgramName (int) { return {}; }
void HushlingAudioProcessor::changeProgramName (int, const juce::String&) {}

void HushlingAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState() brings every value up to date under the container's lock before copying the tree.
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void HushlingAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateFrame (data, sizeInBytes);

    // A state that is not ours is ignored and the current values stay. The root's letter case is not
    // significant: older projects may have written it in lower case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    // A parameter the saved state does not mention keeps its current value rather than its default. Its child is
    // appended as the container appends the children a state lacks: after the state's own, in ascending order of IDs.
    juce::StringArray missing;

    for (auto* id : parameterIDs)
        if (! restored.getChildWithProperty ("id", *id).isValid())
            missing.add (*id);

    missing.sort (false);

    for (const auto& id : missing)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", parameters.getRawParameterValue (id)->load(), nullptr);
        restored.appendChild (child, nullptr);
    }

    parameters.replaceState (restored);
}

bool HushlingAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == mainOutput;
}

void HushlingAudioProcessor::parameterChanged (const juce::String&, float)
{
    updateParameters();
}

void HushlingAudioProcessor::updateParameters()
{
    auto value = [this] (const juce::String& id) { return parameters.getRawParameterValue (id)->load(); };

    // A negative zero counts as off, like a positive one.
    hushling.setTargets (value (cleanID), value (speedID), value (filterID), value (monoID) != 0.0f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HushlingAudioProcessor();
}
