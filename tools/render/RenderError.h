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
} // namespace render
