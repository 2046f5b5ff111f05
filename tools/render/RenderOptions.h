#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{
// What the command line asks for. Settings left out keep the plug-in's defaults (or the restored state's values).
struct RenderOptions
{
    juce::File input, output, bundle, state;
    bool inputFromPipe = false, outputToPipe = false; // "-": standard input or output
    juce::String format;                              // of standard output; WAV when empty
    int stream = -1;                                  // the audio stream, counted from 0; below 0 the default one

    // Many files: each input goes to outputFolder under its own name, `jobs` at a time.
    juce::Array<juce::File> inputs;
    juce::File outputFolder;
    int jobs = 0;
    std::optional<float> clean, speed, filter;
    std::optional<bool> mono;
    int blockSize = 512;
};

// Reads the arguments after the program name; throws RenderError with a message for anything it cannot use.
RenderOptions parseOptions (const juce::StringArray& args, const juce::File& defaultBundle);

// The bundle used without --bundle: the installed one if there is one, else the one this build made.
juce::File defaultBundle();

extern const char* const usage;
} // namespace render
