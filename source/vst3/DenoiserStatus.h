#pragma once

#include "IDenoiserStatus.h"
#include "ProcessingChain.h"

// The processor's answer to IDenoiserStatus. It lives as long as the processor, which the audio component owns, so
// it counts no references.
class DenoiserStatus : public Quellwave::IDenoiserStatus
{
public:
    explicit DenoiserStatus (const ProcessingChain& chainToReport) : chain (chainToReport) {}
    virtual ~DenoiserStatus() = default;

    Steinberg::tresult PLUGIN_API couldNotMakeDenoiser() override
    {
        return chain.couldNotMakeDenoiser() ? Steinberg::kResultTrue : Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceID, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (interfaceID, Quellwave::IDenoiserStatus_iid)
            || Steinberg::FUnknownPrivate::iidEqual (interfaceID, Steinberg::FUnknown_iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    const ProcessingChain& chain;
};
