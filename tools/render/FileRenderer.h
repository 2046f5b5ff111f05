#pragma once

#include "RenderOptions.h"

#include <functional>

namespace render
{
struct RenderSummary
{
    double seconds = 0.0;           // length of the recording
    double claimedSeconds = 0.0;    // what the input's header said it was; below 0 when its count was damaged
    double processingSeconds = 0.0; // wall-clock time the render took
    double mutedShare = 0.0;        // see MutedFrames
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::String encoding;          // the output's bit depth or codec
    int delay = 0;                  // host samples removed from the front of the plug-in's output

    // Seconds of recording per second of rendering; 0 when too quick to time.
    double speed() const noexcept { return processingSeconds > 0.0 ? seconds / processingSeconds : 0.0; }
};

// Denoises the audio options.input holds through the bundle into options.output, lined up with it and just as
// long. The output appears only when the render succeeded: never when it failed, was stopped by a signal (see
// StopSignals), or the plug-in gave samples that are not numbers. `showProgress` hears the share done, 0 to 1, when
// the input's length is known. Throws RenderError.
RenderSummary renderFile (const RenderOptions& options, const std::function<void (double)>& showProgress = {});
} // namespace render
