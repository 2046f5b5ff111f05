#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace render
{
// Something about the command line, the files or the bundle that stops a render; its text is shown to the user.
struct RenderError : std::runtime_error
{
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

// A render that a signal asked to stop; by the time it reaches main, the temporary file is gone.
struct RenderStopped : RenderError
{
    explicit RenderStopped (int stopSignal)
        : RenderError ("stopped by signal " + juce::String (stopSignal) + "; nothing was written"), signal (stopSignal)
    {
    }

    int signal;
};
} // namespace render
