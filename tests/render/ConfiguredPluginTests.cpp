// The renderer's plug-in, loaded and prepared as the renderer does it.

#include "AddressSpace.h"
#include "ConfiguredPlugin.h"
#include "HostedBundle.h"
#include "RenderError.h"

#include <gtest/gtest.h>

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(_WIN32)
// Where RNNoise finds no address space for a channel, the plug-in stays silent: the renderer hears that through the
// bundle's IDenoiserStatus and refuses, instead of writing silence and reporting success.
TEST (ConfiguredPlugin, IsRefusedWhenItCouldNotMakeItsDenoiser)
{
    render::RenderOptions options;
    options.bundle = builtBundle();

    // Loaded once without a limit, so that the bundle's code is mapped before the limit is set.
    const auto unlimited = render::loadConfiguredPlugin (options, 48000, 2);
    ASSERT_NE (unlimited, nullptr);

    // Room for the first channel's guarded state (8 GiB and 64 KiB), not for the second's 20 MiB checked one.
    const AddressSpace::ScopedLimit limit (8 * AddressSpace::gibibyte + 8 * AddressSpace::mebibyte);
    try
    {
        render::loadConfiguredPlugin (options, 48000, 2);
        FAIL() << "a plug-in without its denoiser was accepted";
    }
    catch (const render::RenderError& error)
    {
        EXPECT_TRUE (juce::String (error.what()).contains ("could not make its denoiser")) << error.what();
    }
}
#endif
