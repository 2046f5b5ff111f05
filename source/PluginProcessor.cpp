#include "PluginProcessor.h"

#include "Parameters.h"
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

void HushlingAudioProcessor::prepareToPlay (double, int) {}
void HushlingAudioProcessor::releaseResources() {}
void HushlingAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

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
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // A state that is not ours is ignored and the current values stay. The root's letter case is not
    // significant: older projects may have written it in lower case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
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
