// A folder of recordings through hushling-render --output-dir, one file at a time against two at a time: the share
// of the second core that batch rendering turns into speed. Reported as real-time factors (seconds of audio per
// second of wall time), the ratio between the two runs being what matters.

#include "BuiltRenderer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int numFiles = 4;
constexpr double seconds = 20.0, sampleRate = 48000.0;

// Speech-band noise bursts and pauses, enough for the voice gate and RNNoise to do their usual work.
void writeRecording (const juce::File& file, juce::Random& random)
{
    const auto length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
    {
        const auto burst = (i / 24000) % 2 == 0 ? 0.3f : 0.01f;
        audio.setSample (0, i, burst * std::sin ((float) i * 0.05f) + 0.01f * (random.nextFloat() - 0.5f));
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
}

void BatchOfFiles (benchmark::State& state)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    folder.createDirectory();
    const auto outputs = folder.getChildFile ("out");
    outputs.createDirectory();

    juce::StringArray command { builtRendererPath, "--bundle", builtBundlePath, "--output-dir",
                                outputs.getFullPathName(), "--jobs", juce::String (state.range (0)) };
    juce::Random random (1);
    for (int i = 0; i < numFiles; ++i)
    {
        const auto input = folder.getChildFile ("take" + juce::String (i) + ".wav");
        writeRecording (input, random);
        command.add (input.getFullPathName());
    }

    for (auto _ : state)
    {
        juce::ChildProcess renderer;
        if (! renderer.start (command, juce::ChildProcess::wantStdOut) || ! renderer.waitForProcessToFinish (600000)
            || renderer.getExitCode() != 0)
        {
            state.SkipWithError ("the renderer failed");
            break;
        }
    }

    state.counters["realTimeFactor"] = benchmark::Counter (numFiles * seconds * (double) state.iterations(),
                                                           benchmark::Counter::kIsRate);
    folder.deleteRecursively();
}

BENCHMARK (BatchOfFiles)->ArgName ("jobs")->Arg (1)->Arg (2)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (2);
} // namespace
