#include "SavedState.h"

namespace hosting
{
bool restoreState (juce::AudioPluginInstance& instance, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;

    if (! file.existsAsFile() || ! file.loadFileAsData (state))
    {
        error = "cannot read the state file " + file.getFullPathName();
        return false;
    }

    // A host's saved VST3 state is an XML frame around the plug-in's own data; anything else is not one.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
    {
        error = "not a saved plug-in state: " + file.getFullPathName();
        return false;
    }

    instance.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace hosting
