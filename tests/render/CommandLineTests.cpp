// What a user meets on the command line: help, and every refusal with its message, its exit status and no
// output file left behind.

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
// Windows builds read JUCE's formats, Linux builds anything FFmpeg's libraries read.
#if JUCE_WINDOWS
constexpr auto unreadableInput = "not a WAV, AIFF, FLAC or Ogg Vorbis file";
#else
constexpr auto unreadableInput = "is not a file of audio or video that FFmpeg reads";
#endif

// One refusal case: the arguments given to the renderer and a fragment that its output must
// contain. The name becomes the test's name through the instantiation's name lambda.
struct Refusal
{
    const char* name;
    std::vector<juce::String> args; // INPUT, OUTPUT and STATE stand for files the fixture makes
    // Matched with contains, so a fragment of the renderer's message is enough.
    const char* message;
};

class RenderCommandLine : public testing::TestWithParam<Refusal>
{
protected:
    // Each test gets a fresh folder holding a mono speech.wav, a three-channel WAV, a corrupt WAV,
    // a text file, and a symbolic and a hard link to speech.wav, so every refusal case finds its
    // files ready.
    void SetUp() override
    {
        folder.createDirectory();

        // Three channels of the same 0.1-amplitude sine, 4800 samples long, which is a tenth of a
        // second at 48 kHz.
        juce::AudioBuffer<float> tone (3, 4800);
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (channel, i, 0.1f * std::sin ((float) i * 0.05f));

        // A one-channel buffer over the first channel's existing data, so speech.wav holds that
        // channel alone without a copy.
        juce::AudioBuffer<float> mono (tone.getArrayOfWritePointers(), 1, tone.getNumSamples());
        writeRecording (input(), mono, 48000.0, 16);
        writeRecording (folder.getChildFile ("three.wav"), tone, 48000.0, 16);
        folder.getChildFile ("corrupt.wav").replaceWithText ("RIFF, but not a wave at all");
        folder.getChildFile ("notes.txt").replaceWithText ("not a saved state");
        // If the system refuses to make the link, link.wav does not exist, and the case that needs
        // it skips instead of failing.
        input().createSymbolicLink (folder.getChildFile ("link.wav"), true);
        // A hard link is a second name for the same file, so a comparison of paths alone would not
        // show that it is the input. Without an error_code, std::filesystem throws on failure,
        // which fails SetUp.
        std::filesystem::create_hard_link (input().getFullPathName().toStdString(),
                                           folder.getChildFile ("hard.wav").getFullPathName().toStdString());
    }

    // Removes the folder and every file a test made, including any output the renderer left.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File input() const { return folder.getChildFile ("speech.wav"); }

    // Each argument starting with "@" becomes the full path of that name inside the fixture's
    // folder, so "@out.wav" names a file beside speech.wav and "@absent/out.wav" a file in a
    // folder that does not exist; every other argument passes through unchanged.
    juce::StringArray expand (const std::vector<juce::String>& args) const
    {
        juce::StringArray expanded;
        for (const auto& arg : args)
            expanded.add (arg.startsWith ("@") ? folder.getChildFile (arg.substring (1)).getFullPathName() : arg);
        return expanded;
    }

    // createTempFile only picks an unused name; SetUp makes the directory. Each test gets its own
    // folder.
    const juce::File folder = juce::File::createTempFile ("hushling-cli");
};

TEST_P (RenderCommandLine, RefusesWithAMessageAndWritesNothing)
{
    const auto& refusal = GetParam();

    // Windows makes symbolic links only for users with a privilege that ordinary users (and Wine) lack.
    const auto needsLink = std::find (refusal.args.begin(), refusal.args.end(), "@link.wav") != refusal.args.end();
    if (needsLink && ! folder.getChildFile ("link.wav").isSymbolicLink())
        GTEST_SKIP() << "this system made no symbolic link";

    // The input's bytes are read before the run and compared after it, which shows that a refusal
    // leaves the input untouched even when OUTPUT names it or a link to it.
    juce::MemoryBlock before;
    input().loadFileAsData (before);

    const auto run = runRenderer (expand (refusal.args));

    // Any non-zero exit counts here; the read-only test below asks for exactly 1.
    EXPECT_NE (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (refusal.message)) << run.output;
    juce::MemoryBlock after;
    input().loadFileAsData (after);
    EXPECT_EQ (after, before) << "the input changed";
    // Cases that name out.wav as OUTPUT must leave no such file behind.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

INSTANTIATE_TEST_SUITE_P (
    Refusals,
    RenderCommandLine,
    testing::Values (
        Refusal { "NoFiles", {}, "needs an INPUT and an OUTPUT" },
        Refusal { "OneFile", { "@speech.wav" }, "needs an INPUT and an OUTPUT" },
        Refusal { "MissingInput", { "@absent.wav", "@out.wav" }, "no such input file" },
        Refusal { "CorruptInput", { "@corrupt.wav", "@out.wav" }, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        Refusal { "TextInput", { "@notes.txt", "@out.wav" }, unreadableInput },
        Refusal { "ThreeChannels", { "@three.wav", "@out.wav" }, "3 channels" },
        Refusal { "OutputIsInput", { "@speech.wav", "@speech.wav" }, "would overwrite the input" },
        Refusal { "OutputLinksToInput", { "@speech.wav", "@link.wav" }, "would overwrite the input" },
        Refusal { "OutputHardLinkedToInput", { "@speech.wav", "@hard.wav" }, "would overwrite the input" },
        Refusal { "UnknownOutputFormat", { "@speech.wav", "@out.xyz" }, "cannot tell the output format" },
        Refusal { "OutputFolderMissing", { "@speech.wav", "@absent/out.wav" }, "no such folder" },
        Refusal { "CleanAboveRange", { "@speech.wav", "@out.wav", "--clean", "101" }, "--clean takes a number from 0 to 100" },
        Refusal { "CleanNotANumber", { "@speech.wav", "@out.wav", "--clean", "loud" }, "--clean takes a number" },
        Refusal { "SpeedBelowRange", { "@speech.wav", "@out.wav", "--speed", "-1" }, "--speed takes a number from 0 to 100" },
        Refusal { "FilterBelowRange", { "@speech.wav", "@out.wav", "--filter", "10" }, "--filter takes a number from 20 to 500" },
        Refusal { "FilterWithUnit", { "@speech.wav", "@out.wav", "--filter", "80Hz" }, "--filter takes a number" },
        Refusal { "MonoNeitherOnNorOff", { "@speech.wav", "@out.wav", "--mono", "yes please" }, "--mono takes on or off" },
        Refusal { "BlockZero", { "@speech.wav", "@out.wav", "--block", "0" }, "--block takes a whole number" },
        Refusal { "BlockFraction", { "@speech.wav", "@out.wav", "--block", "512.5" }, "--block takes a whole number" },
        Refusal { "BlockHuge", { "@speech.wav", "@out.wav", "--block", "100000" }, "--block takes a whole number" },
        Refusal { "ValueMissing", { "@speech.wav", "@out.wav", "--block" }, "--block needs a value" },
        Refusal { "UnknownOption", { "@speech.wav", "@out.wav", "--volume", "3" }, "unknown option --volume" },
        Refusal { "MissingBundle", { "@speech.wav", "@out.wav", "--bundle", "@absent.vst3" }, "no such bundle" },
        Refusal { "MissingState", { "@speech.wav", "@out.wav", "--state", "@absent.state" }, "cannot read the state file" },
        Refusal { "NotAState", { "@speech.wav", "@out.wav", "--state", "@notes.txt" }, "not a saved plug-in state" }),
    [] (const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Made read-only, an earlier output is the user's to keep: refused, even for root, whom the system would let replace it.
TEST_F (RenderCommandLine, LeavesAReadOnlyOutputAsItWas)
{
    const auto output = folder.getChildFile ("out.wav");
    output.replaceWithText ("an earlier render");
    ASSERT_TRUE (output.setReadOnly (true));
    // Counting the folder's files before the run catches any temporary file the renderer might
    // leave beside the output.
    const auto filesBefore = folder.findChildFiles (juce::File::findFiles, false).size();

    const auto run = runRenderer ({ input().getFullPathName(), output.getFullPathName() });

    // Exactly 1, a deliberate refusal, rather than any other failing status.
    EXPECT_EQ (run.exitCode, 1) << run.describe() << "\n" << run.output;
    EXPECT_TRUE (run.output.contains ("the output exists and is read-only")) << run.output;
    EXPECT_EQ (output.loadFileAsString(), "an earlier render");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), filesBefore) << "a file was left behind";
    // Makes the file writable again before TearDown deletes the folder.
    output.setReadOnly (false);
}

// Help needs no fixture, because it reads and writes no files.
TEST (RenderCommandLineHelp, ShowsUsageAndSucceeds)
{
    const auto run = runRenderer ({ "--help" });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("usage: hushling-render INPUT OUTPUT")) << run.output;
}
} // namespace
