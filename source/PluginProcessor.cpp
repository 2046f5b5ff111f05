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
    // The chain's smoothers start their ramps towards the current parameter values.
    updateParameters();
    chain.prepare (sampleRate, getTotalNumOutputChannels(), maximumExpectedSamplesPerBlock);
}

void HushlingAudioProcessor::releaseResources()
{
    chain.release();
}

void HushlingAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    chain.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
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

std::int32_t HushlingAudioProcessor::queryIAudioProcessor (const Steinberg::TUID interfaceID, void** object)
{
    // Only our own interface: every other one, FUnknown included, stays the component's.
    if (Steinberg::FUnknownPrivate::iidEqual (interfaceID, Quellwave::IDenoiserStatus_iid))
        return denoiserStatus.queryInterface (interfaceID, object);

    *object = nullptr;
    return Steinberg::kNoInterface;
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
    chain.setParameters (value (cleanID), value (speedID), value (filterID), value (monoID) != 0.0f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HushlingAudioProcessor();
}
