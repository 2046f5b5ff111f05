/*
 * Renders every input file of a batch at once on several threads. renderBatch first checks the
 * output folder and that no two inputs share a file name. It then starts a coordinator thread that
 * runs Batch::renderAll, while the calling thread runs the JUCE message loop that plug-in loading
 * depends on; once every worker has joined, the coordinator stops that loop. Workers take input
 * indices from one atomic counter until the inputs run out or a stop signal arrives. Per-file
 * progress, the failure count and the stopping signal share one mutex, and printed lines and
 * progress redraws happen under it.
 */
#include "BatchRenderer.h"

#include "FileRenderer.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "StopSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

namespace render
{
namespace
{
class Batch
{
public:
    // done holds one share per input, from 0 to 1, and every share starts at 0.
    explicit Batch (const RenderOptions& batchOptions)
        : options (batchOptions), done ((size_t) batchOptions.inputs.size(), 0.0)
    {
    }

    void renderAll()
    {
        std::vector<std::thread> workers;
        // No more workers than inputs: for example, jobs 8 with 3 inputs starts 3 threads.
        for (int i = 0; i < juce::jmin (options.jobs, options.inputs.size()); ++i)
            workers.emplace_back ([this] { work(); });

        for (auto& worker : workers)
            worker.join();
    }

    int failed = 0, stoppedBy = 0;

private:
    void work()
    {
        // Because next++ is atomic, each index goes to exactly one worker. A stop signal only
        // keeps workers from starting another file; a file already being rendered ends when
        // renderFile throws RenderStopped.
        for (auto index = next++; index < options.inputs.size() && stopSignal() == 0; index = next++)
            renderOne (index);
    }

    void renderOne (int index)
    {
        // This copy of the batch options gets this file's own input, and an output with the
        // input's file name inside the output folder; checkNamesDiffer keeps those outputs
        // distinct.
        auto file = options;
        file.input = options.inputs[index];
        file.output = options.outputFolder.getChildFile (file.input.getFileName());

        try
        {
            const auto summary = renderFile (file, [this, index] (double share) { show (index, share); });
            // The callback only fires when the input's length is known, so the share is set to 1
            // here in every case.
            show (index, 1.0);
            report ("ok      " + file.input.getFileName() + " -> " + file.output.getFullPathName() + " ("
                    + juce::String (summary.seconds, 2) + " s, "
                    + juce::String (summary.speed(), 1)
                    + "x real time)", false);
        }
        catch (const RenderStopped& stopped)
        {
            // renderBatch reads stoppedBy only after all threads have joined; the stopped file's
            // share stays where it was.
            const std::lock_guard<std::mutex> lock (mutex);
            stoppedBy = stopped.signal;
        }
        catch (const std::exception& error) // RenderError, or running out of memory: the other files go on
        {
            // A failed file counts as done so that the bar can still reach its end.
            show (index, 1.0);
            report ("failed  " + file.input.getFileName() + ": " + error.what(), true);
        }
    }

    void show (int index, double share)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done[(size_t) index] = share;
        // Overall progress is the mean of all shares: four files at 1, 1, 0.5 and 0 show 0.625.
        double total = 0.0;
        for (const auto fileShare : done)
            total += fileShare;
        progress.show (total / (double) done.size());
    }

    void report (const juce::String& line, bool isFailure)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The count and the printed line share one lock, so lines from different workers never
        // interleave.
        failed += isFailure ? 1 : 0;
        std::cout << line << std::endl;
    }

    // This is a reference, so the options must outlive the Batch; renderBatch keeps both on its
    // stack.
    const RenderOptions& options;
    std::atomic<int> next { 0 };
    std::mutex mutex;
    std::vector<double> done;
    ProgressBar progress;
};

void checkFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        throw RenderError ("no such output folder: " + folder.getFullPathName());

    if (! folder.hasWriteAccess())
        throw RenderError ("cannot write in the output folder " + folder.getFullPathName());
}

// Two inputs of the same name would race for one output.
void checkNamesDiffer (const juce::Array<juce::File>& inputs)
{
    juce::StringArray names;
    for (const auto& input : inputs)
    {
        // Only file names are compared, so a/x.wav and b/x.wav clash even though they sit in
        // different folders.
        if (names.contains (input.getFileName()))
            throw RenderError ("two inputs are named " + input.getFileName() + " and would be written to one file");
        names.add (input.getFileName());
    }
}
} // namespace

int renderBatch (const RenderOptions& options)
{
    checkFolder (options.outputFolder);
    checkNamesDiffer (options.inputs);

    Batch batch (options);
    auto* messages = juce::MessageManager::getInstance();

    // The lambda captures batch and messages by reference; they stay valid because the thread is
    // joined before renderBatch returns.
    std::thread coordinator ([&]
    {
        batch.renderAll();
        messages->stopDispatchLoop();
    });

    // Blocks here, serving the callFunctionOnMessageThread requests made by loadConfiguredPlugin,
    // until the coordinator calls stopDispatchLoop.
    messages->runDispatchLoop();
    coordinator.join();

    if (batch.stoppedBy != 0)
    {
        // A file that was stopped part-way left no output, because renderFile writes to a
        // temporary file that is moved into place only when the render succeeds.
        std::cerr << "hushling-render: stopped by signal " << batch.stoppedBy << "; files not finished were not written"
                  << std::endl;
        endBySignal (batch.stoppedBy);
    }

    // With 5 inputs of which 2 failed, this prints "3 of 5 files denoised" and returns exit code
    // 1.
    std::cout << options.inputs.size() - batch.failed << " of " << options.inputs.size() << " files denoised" << std::endl;
    return batch.failed > 0 ? 1 : 0;
}
} // namespace render
