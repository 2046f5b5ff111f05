// Denoises audio files through the built VST3 bundle, loaded as a host loads it, lined up with the input.

#include "BatchRenderer.h"
#include "FileRenderer.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "StopSignals.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Writes a few lines about one finished render; a piped input or output is named "standard input"
// or "standard output" instead of a file.
void printSummary (const render::RenderOptions& options, const render::RenderSummary& summary)
{
    // Standard output may be the audio itself.
    auto& out = options.outputToPipe ? std::cerr : std::cout;

    out << "Denoised " << (options.inputFromPipe ? juce::String ("standard input") : options.input.getFileName()) << " -> "
        << (options.outputToPipe ? juce::String ("standard output") : options.output.getFullPathName()) << '\n'
              << "  audio:     " << juce::String (summary.seconds, 2) << " s, "
              << (summary.numChannels == 1 ? "mono" : "stereo") << ", " << summary.sampleRate << " Hz, "
              << summary.encoding << "\n"
              << "  speed:     " << juce::String (summary.speed(), 1) << "x real time ("
              << juce::String (summary.processingSeconds, 2) << " s)\n"
              << "  silenced:  " << juce::String (summary.mutedShare * 100.0, 1)
              << " % of 10 ms frames (muted by the voice gate or fully suppressed)\n"
              << "  aligned:   " << summary.delay << " samples of plug-in delay removed\n";

    // A negative claimed length marks a header whose length could not be read; otherwise any
    // difference from the rendered seconds is reported, since the render follows the audio the
    // file holds rather than its header.
    if (summary.claimedSeconds < 0.0)
        out << "  header:    its length was damaged; rendered what the file holds\n";
    else if (summary.claimedSeconds != summary.seconds)
        out << "  header:    claimed " << juce::String (summary.claimedSeconds, 2)
                  << " s; rendered what the file holds\n";
}
} // namespace

int main (int argc, char* argv[])
{
    // Keeps JUCE's message manager and other singletons alive for the whole run; it is torn down
    // on return from main, which is why the error path returns instead of exiting.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // Skips argv[0] and takes each argument as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // Help is looked for before any parsing, so it is printed even beside arguments that would not
    // parse.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << render::usage;
        return 0;
    }

    render::catchStopSignals();

    try
    {
        const auto options = render::parseOptions (args, render::defaultBundle());

        // A list of inputs goes to the batch renderer, whose result becomes the exit status;
        // otherwise one input is rendered with a progress bar.
        if (! options.inputs.isEmpty())
            return render::renderBatch (options);

        render::ProgressBar progress;
        const auto summary = render::renderFile (options, [&progress] (double share) { progress.show (share); });
        // The bar is cleared first so the summary does not start on the bar's line.
        progress.clear();
        printSummary (options, summary);
    }
    catch (const render::RenderStopped& stopped)
    {
        std::cerr << "hushling-render: " << stopped.what() << std::endl;
        // The exception carries the number of the signal that stopped the render, passed on here.
        render::endBySignal (stopped.signal);
    }
    catch (const render::RenderError& error)
    {
        // Returned, not exited: JUCE shuts down in order, as after a render.
        std::cerr << "hushling-render: " << error.what() << std::endl;
        return 1;
    }

    return 0;
}
