// A render stopped by Ctrl-C, SIGTERM or SIGHUP removes its temporary file and ends as the signal would have, so a
// shell or a batch script sees that it failed. (SIGKILL cannot be caught: see the README.)

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
struct Stop
{
    const char* name;
    int signal;
};

class RenderStop : public RenderTest<Stop>
{
protected:
    // A minute of audio: a render that is still running when the signal comes.
    juce::File writeLongRecording (const juce::String& name) const
    {
        constexpr double sampleRate = 48000.0;
        const auto input = folder.getChildFile (name);
        juce::AudioBuffer<float> noise (1, (int) (60 * sampleRate));
        noise.copyFrom (0, 0, roomNoise (noise.getNumSamples(), sampleRate, 0.1f), 0, 0, noise.getNumSamples());
        writeRecording (input, noise, sampleRate, 16);
        return input;
    }

    // The temporary file the renderer writes beside the output, once it has started writing.
    static bool waitForTemporaryFile (const juce::File& outputs)
    {
        for (int attempt = 0; attempt < 600; ++attempt)
        {
            for (const auto& file : outputs.findChildFiles (juce::File::findFiles, false))
                if (file.getFileName().contains ("_temp"))
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return false;
    }
};

TEST_P (RenderStop, LeavesNoFileAndEndsByTheSignal)
{
    const auto& stop = GetParam();
    const auto input = writeLongRecording ("long.wav");
    const auto output = folder.getChildFile ("cleaned.wav");

    const juce::TemporaryFile log;
    RunningProgram render (rendererCommand ({ input.getFullPathName(), output.getFullPathName() }), {}, log.getFile());
    ASSERT_TRUE (render.hasStarted());
    ASSERT_TRUE (waitForTemporaryFile (folder)) << render.finish (1).output;

    render.sendSignal (stop.signal);
    const auto run = render.finish (30);

    EXPECT_EQ (run.signal, stop.signal) << run.describe() << "\n" << run.output;
    EXPECT_TRUE (run.output.contains ("stopped by signal")) << run.output;
    const auto left = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (left.size(), 1) << "left behind: " << left.getLast().getFileName();
    EXPECT_EQ (left[0], input);
}

// Every file of a batch stops, each removing its own temporary file.
TEST_P (RenderStop, BatchLeavesNoFileAndEndsByTheSignal)
{
    const auto& stop = GetParam();
    const auto first = writeLongRecording ("first.wav"), second = writeLongRecording ("second.wav");
    const auto outputs = folder.getChildFile ("cleaned");
    outputs.createDirectory();

    const juce::TemporaryFile log;
    RunningProgram render (rendererCommand ({ "--output-dir", outputs.getFullPathName(), "--jobs", "2",
                                              first.getFullPathName(), second.getFullPathName() }),
                           {}, log.getFile());
    ASSERT_TRUE (render.hasStarted());
    ASSERT_TRUE (waitForTemporaryFile (outputs)) << render.finish (1).output;

    render.sendSignal (stop.signal);
    const auto run = render.finish (30);

    EXPECT_EQ (run.signal, stop.signal) << run.describe() << "\n" << run.output;
    const auto left = outputs.findChildFiles (juce::File::findFiles, false);
    EXPECT_TRUE (left.isEmpty()) << "left behind: " << left.getLast().getFileName();
}

INSTANTIATE_TEST_SUITE_P (
    Signals,
    RenderStop,
    testing::Values (Stop { "Interrupt", SIGINT }, Stop { "Terminate", SIGTERM }, Stop { "HangUp", SIGHUP }),
    [] (const testing::TestParamInfo<Stop>& info) { return info.param.name; });
} // namespace
