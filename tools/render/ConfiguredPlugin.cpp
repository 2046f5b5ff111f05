#include "ConfiguredPlugin.h"

#include "HostedPlugin.h"
#include "RenderError.h"
#include "SavedState.h"

namespace render
{
namespace
{
void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    for (auto* parameter : instance.getParameters())
    {
        if (parameter->getName (64) == name)
        {
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            return;
        }
    }

    throw RenderError ("the bundle has no parameter named " + name);
}

std::unique_ptr<juce::AudioPluginInstance> configure (const RenderOptions& options, double sampleRate, int numChannels)
{
    juce::String error;
    auto instance = hosting::loadBundle (options.bundle, sampleRate, options.blockSize, error);

    if (instance == nullptr)
        throw RenderError (error);

    const auto channels = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);

    if (! instance->setBusesLayout (layout))
        throw RenderError ("the bundle refuses " + channels.getDescription() + " in and out: "
                           + options.bundle.getFullPathName());

    if (options.state != juce::File() && ! hosting::restoreState (*instance, options.state, error))
        throw RenderError (error);

    if (options.clean)
        setParameter (*instance, "Clean", juce::String (*options.clean));
    if (options.speed)
        setParameter (*instance, "Speed", juce::String (*options.speed));
    if (options.filter)
        setParameter (*instance, "Filter", juce::String (*options.filter));
    if (options.mono)
        setParameter (*instance, "Mono", *options.mono ? "on" : "off");

    instance->setNonRealtime (true);
    instance->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    instance->prepareToPlay (sampleRate, options.blockSize);

    // A bundle that could not make its denoiser (an address-space limit, say) stays silent instead. It has no way yet
    // to tell its host so; when it has, this is where the render is refused.
    return instance;
}

struct Loading
{
    const RenderOptions& options;
    double sampleRate;
    int numChannels;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::exception_ptr failure;
};
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadConfiguredPlugin (const RenderOptions& options,
                                                                 double sampleRate,
                                                                 int numChannels)
{
    Loading loading { options, sampleRate, numChannels, nullptr, nullptr };

    // A VST3 plug-in is made and prepared on the message thread; batch jobs run beside it and wait.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* context) -> void*
        {
            auto& job = *static_cast<Loading*> (context);
            try
            {
                job.instance = configure (job.options, job.sampleRate, job.numChannels);
            }
            catch (...)
            {
                job.failure = std::current_exception();
            }
            return nullptr;
        },
        &loading);

    if (loading.failure)
        std::rethrow_exception (loading.failure);

    return std::move (loading.instance);
}
} // namespace render
