/*
 * Builds a plug-in instance that is ready to render one file. configure loads the bundle, sets a
 * mono or stereo layout to match the file, restores the saved state if one was given, applies each
 * requested setting by parameter name, and prepares the instance for non-realtime work. Last, it
 * asks the instance through a VST3 interface whether it made its denoiser. loadConfiguredPlugin
 * runs configure on the message thread and blocks its caller until that is done; any exception is
 * carried back in Loading and rethrown on the caller's thread.
 */
#include "ConfiguredPlugin.h"

#include "HostedPlugin.h"
#include "IDenoiserStatus.h"
#include "RenderError.h"
#include "SavedState.h"

// Silences shadowing warnings for this SDK header only.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace render
{
namespace
{
// Takes the first parameter whose name, cut to 64 characters, matches exactly. The text is turned
// into a value by the parameter's own parser; if no name matches, RenderError is thrown.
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

// Asks a prepared instance of our plug-in whether it made its denoiser; a bundle that cannot say is taken at its word.
bool couldNotMakeDenoiser (juce::AudioPluginInstance& instance)
{
    // Records the VST3 component pointer; other kinds of client leave it null, and the function
    // then returns false.
    struct ComponentOf : public juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }

        Steinberg::FUnknown* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    auto* component = visitor.component;
    void* status = nullptr;

    // A successful queryInterface adds a reference to the interface, which is released after the
    // query.
    if (component == nullptr || component->queryInterface (Quellwave::IDenoiserStatus_iid, &status) != Steinberg::kResultOk)
        return false;

    auto* denoiserStatus = static_cast<Quellwave::IDenoiserStatus*> (status);
    const auto failed = denoiserStatus->couldNotMakeDenoiser() == Steinberg::kResultTrue;
    denoiserStatus->release();
    return failed;
}

std::unique_ptr<juce::AudioPluginInstance> configure (const RenderOptions& options, double sampleRate, int numChannels)
{
    juce::String error;
    auto instance = hosting::loadBundle (options.bundle, sampleRate, options.blockSize, error);

    if (instance == nullptr)
        throw RenderError (error);

    // Any channel count other than 1 asks for stereo.
    const auto channels = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);

    if (! instance->setBusesLayout (layout))
        throw RenderError ("the bundle refuses " + channels.getDescription() + " in and out: "
                           + options.bundle.getFullPathName());

    // A default juce::File means no state file was given.
    if (options.state != juce::File() && ! hosting::restoreState (*instance, options.state, error))
        throw RenderError (error);

    // Each setting is applied only when present. Numbers are passed as text and parsed by the
    // parameter; Mono is given as "on" or "off".
    if (options.clean)
        setParameter (*instance, "Clean", juce::String (*options.clean));
    if (options.speed)
        setParameter (*instance, "Speed", juce::String (*options.speed));
    if (options.filter)
        setParameter (*instance, "Filter", juce::String (*options.filter));
    if (options.mono)
        setParameter (*instance, "Mono", *options.mono ? "on" : "off");

    // The rate and non-realtime mode are set before prepareToPlay, and the denoiser check comes
    // after it, because the check asks a prepared instance.
    instance->setNonRealtime (true);
    instance->setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    instance->prepareToPlay (sampleRate, options.blockSize);

    // A plug-in that could not make its denoiser stays silent; a render of that silence would be a lie.
    if (couldNotMakeDenoiser (*instance))
        throw RenderError ("the plug-in could not make its denoiser: RNNoise found no memory for its state (is the "
                           "address space limited, as by ulimit -v?)");

    return instance;
}

struct Loading
{
    // Every field lives on the caller's stack; the reference stays valid because
    // callFunctionOnMessageThread waits for the function to return.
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
                // An exception cannot cross from the message thread to the caller, so it is stored
                // here and rethrown once the call returns.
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
