// Files FFmpeg's libraries read and write, with the ffmpeg and ffprobe programs as the instruments: compressed audio
// and video in and out, the picture and the other streams untouched, many files at once, and pipes.

#include "ExternalProgram.h"
#include "NoisySpeech.h"
#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

namespace
{
// Tests that run the renderer as a separate process on media files built with ffmpeg, then check
// the results with ffmpeg and ffprobe. SetUp synthesizes one noisy-speech recording and writes it
// as noisy.wav (48 kHz, 24-bit) in a fresh temporary folder, and every test derives its inputs
// from that file. TearDown deletes the folder. Streams that must pass through untouched are
// compared by the MD5 of their packets and by ffprobe's stream summaries. Denoised audio is
// decoded to 48 kHz float WAV and measured against the clean speech for alignment and noise
// reduction. Parameterized suites cover codec pairs and refused inputs; other tests cover a
// truncated file, a batch and pipes.
constexpr double rate = 48000.0;

class MediaFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        recording = makeNoisySpeech (rate);
        // A fatal failure in SetUp skips the test body, so no test runs without a recording.
        ASSERT_GT (recording.noisy.getNumSamples(), 0);
        writeRecording (file ("noisy.wav"), recording.noisy, rate, 24);
    }

    // Removes everything a test wrote, logs and outputs included.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    ProgramRun run (const juce::StringArray& command) const
    {
        // Every command run through here uses the same log.txt path in the test folder and a limit
        // of 120 passed to runProgram.
        return runProgram (command, {}, folder.getChildFile ("log.txt"), 120);
    }

    void ffmpeg (const juce::StringArray& args) const
    {
        // With -v error, ffmpeg's output holds only errors, so a failure message is what gets
        // printed. With -y, ffmpeg overwrites an existing output instead of prompting for an
        // answer.
        juce::StringArray command { "ffmpeg", "-v", "error", "-y" };
        command.addArray (args);
        const auto ran = run (command);
        // A fatal assertion here returns only from this helper; the calling test goes on, and its
        // later checks also report.
        ASSERT_EQ (ran.exitCode, 0) << ran.output;
    }

    // The packets of the streams `map` selects, hashed as they are.
    juce::String packetHash (const juce::File& media, const juce::String& map) const
    {
        // With -c copy and the md5 muxer, the selected packets are hashed without being decoded,
        // so equal hashes mean the packets are bit-identical. The hash goes to standard output
        // ("-"), and trim drops the trailing newline.
        const auto ran = run ({ "ffmpeg", "-v", "error", "-i", media.getFullPathName(), "-map", map, "-c", "copy", "-f", "md5", "-" });
        EXPECT_EQ (ran.exitCode, 0) << ran.output;
        return ran.output.trim();
    }

    juce::String probe (const juce::File& media, const juce::String& entries) const
    {
        // The compact format gives one line per section, so input and output are compared as whole
        // strings.
        return run ({ "ffprobe", "-v", "error", "-show_entries", entries, "-of", "compact", media.getFullPathName() }).output;
    }

    // The audio stream a player plays, decoded at 48 kHz.
    Recording decoded (const juce::File& media, const juce::String& map = "0:a:0") const
    {
        // The WAV's name follows the media's, so the input and output decodes do not collide, e.g.
        // talk.mp4 becomes talk.mp4.decoded.wav.
        const auto wav = file (media.getFileName() + ".decoded.wav");
        // Float PCM keeps the decoder's output unquantized, and -ar 48000 puts it at the rate of
        // recording.speech.
        ffmpeg ({ "-i", media.getFullPathName(), "-map", map, "-ar", "48000", "-c:a", "pcm_f32le", wav.getFullPathName() });
        return readRecording (wav);
    }

    // The denoised audio keeps the speech where the input had it and takes the noise out of the pauses.
    // `tolerance` in samples: one, or a millisecond for a container that times its packets in milliseconds.
    void expectDenoisedAndAligned (const Recording& input, const Recording& output, int tolerance = 1) const
    {
        // The checks run over the shorter of the two buffers.
        const auto length = std::min (input.audio.getNumSamples(), output.audio.getNumSamples());
        ASSERT_GT (length, 4096);
        // The output may differ from the input's length by at most one sample.
        EXPECT_NEAR (output.audio.getNumSamples(), input.audio.getNumSamples(), 1);

        constexpr int maxLag = 256;
        // The output is searched within ±256 samples against the clean speech itself, not against
        // the input. A delay the input also has therefore still counts; a test whose input is
        // delayed cuts that delay from both buffers first.
        const auto lag = bestLag (recording.speech.getReadPointer (0), output.audio.getReadPointer (0), maxLag,
                                  std::min (length, recording.speech.getNumSamples()) - maxLag, -maxLag, maxLag);
        EXPECT_LE (std::abs (lag), tolerance) << "the output lags the input by " << lag << " samples";

        const auto measured = measureDenoising (recording.speech.getReadPointer (0), input.audio.getReadPointer (0),
                                                output.audio.getReadPointer (0),
                                                std::min (length, recording.speech.getNumSamples()), rate);
        // The noise in the pauses must be at least 20 dB lower, and the speech level must stay
        // within ±3 dB.
        EXPECT_GE (measured.noiseReductionInPausesDb, 20.0);
        EXPECT_NEAR (measured.speechLevelChangeDb, 0.0, 3.0);
    }

    // Each fixture instance gets its own uniquely named path in the system's temp folder, which
    // SetUp makes a directory.
    const juce::File folder = juce::File::createTempFile ("hushling-media");
    // Holds the noisy mix and the clean speech it was made from; the speech is the reference for
    // both lag and measurement.
    NoisySpeech recording;
};

TEST_F (MediaFiles, VideoKeepsItsPictureAndGetsItsAudioDenoisedInPlace)
{
    const auto input = file ("talk.mp4"), output = file ("cleaned.mp4");
    // testsrc never ends, so -shortest stops the file at the end of the audio. The title tag lets
    // the probe below check that container metadata survives.
    ffmpeg ({ "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-i", file ("noisy.wav").getFullPathName(), "-map", "0:v",
              "-map", "1:a", "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
              "-metadata", "title=Interview", input.getFullPathName() });

    const auto ran = runRenderer ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (ran.exitCode, 0) << ran.output;

    // The picture's packets must come out bit for bit as they went in.
    EXPECT_EQ (packetHash (output, "0:v"), packetHash (input, "0:v"));
    // start_time and duration are compared too, so the replaced audio can neither move against the
    // picture nor change length.
    EXPECT_EQ (probe (output, "stream=codec_type,codec_name,start_time,duration:format_tags=title"),
               probe (input, "stream=codec_type,codec_name,start_time,duration:format_tags=title"));
    expectDenoisedAndAligned (decoded (input), decoded (output));
}

TEST_F (MediaFiles, ChosenStreamOfManyIsReplacedAndTheRestCopied)
{
    const auto input = file ("talk.mkv"), output = file ("cleaned.mkv");
    const auto subtitles = file ("talk.srt");
    subtitles.replaceWithText ("1\n00:00:00,500 --> 00:00:02,000\nHello\n");
    // The stream order is video, a 440 Hz sine as audio 0, the noisy speech as audio 1, then the
    // subtitles; --stream 1 picks the speech, which is decoded below as 0:a:1.
    ffmpeg ({ "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-i", file ("noisy.wav").getFullPathName(),
              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-i", subtitles.getFullPathName(),
              "-map", "0:v", "-map", "2:a", "-map", "1:a", "-map", "3:s", "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p",
              "-c:a", "aac", "-b:a", "192k", "-c:s", "srt", input.getFullPathName() });

    const auto ran = runRenderer ({ input.getFullPathName(), output.getFullPathName(), "--stream", "1" });
    ASSERT_EQ (ran.exitCode, 0) << ran.output;

    // Every stream but the chosen one, the sine included, must come through packet for packet.
    for (const auto* map : { "0:v", "0:a:0", "0:s" })
        EXPECT_EQ (packetHash (output, map), packetHash (input, map)) << map;

    EXPECT_EQ (probe (output, "stream=codec_type,codec_name,start_time"), probe (input, "stream=codec_type,codec_name,start_time"));

    // Matroska has players play AAC's priming: both decoded streams start with the encoder's 1024 samples of it,
    // and its millisecond timestamps can move the audio by a few samples more (measured: 5). The output must follow
    // the input, so both are cut where the input's speech lines up with the speech it was made from.
    auto noisy = decoded (input, "0:a:1"), cleaned = decoded (output, "0:a:1");
    constexpr int aacPriming = 1024;
    constexpr int maxLag = 64;
    // The lag is found on the input alone, past the 1024 priming samples, e.g. a lag of 5 gives
    // priming = 1029 samples cut from both buffers. Any extra offset in the output therefore still
    // shows as a lag.
    const auto priming = aacPriming + bestLag (recording.speech.getReadPointer (0), noisy.audio.getReadPointer (0) + aacPriming,
                                               maxLag,
                                               std::min (recording.speech.getNumSamples(), noisy.audio.getNumSamples() - aacPriming) - maxLag,
                                               -maxLag, maxLag);
    for (auto* stream : { &noisy, &cleaned })
    {
        const auto length = stream->audio.getNumSamples() - priming;
        juce::AudioBuffer<float> played (stream->audio.getNumChannels(), length);
        for (int channel = 0; channel < played.getNumChannels(); ++channel)
            played.copyFrom (channel, 0, stream->audio, channel, priming, length);
        stream->audio = played;
    }
    // The tolerance is (int) 48000 / 1000 = 48 samples, one millisecond.
    expectDenoisedAndAligned (noisy, cleaned, (int) rate / 1000);
}

// Matroska reads Opus's packets back earlier by the priming it records: the replaced stream must start where the
// input's did, or a player would shift the picture.
TEST_F (MediaFiles, WebmKeepsEveryStreamsStart)
{
    const auto input = file ("talk.webm"), output = file ("cleaned.webm");
    // The realtime deadline keeps VP9 encoding fast enough for a test.
    ffmpeg ({ "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-i", file ("noisy.wav").getFullPathName(), "-map", "0:v",
              "-map", "1:a", "-shortest", "-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus",
              input.getFullPathName() });

    const auto ran = runRenderer ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (ran.exitCode, 0) << ran.output;

    EXPECT_EQ (packetHash (output, "0:v"), packetHash (input, "0:v"));
    // Equal start_time values are what this test exists for: the Opus stream's start must not
    // move.
    EXPECT_EQ (probe (output, "stream=codec_type,codec_name,start_time"), probe (input, "stream=codec_type,codec_name,start_time"));
    expectDenoisedAndAligned (decoded (input), decoded (output));
}

struct CompressedCase
{
    // Used as the test's name suffix.
    const char* name;
    const char* encoder;
    const char* input;
    const char* output;
    // Matched as a substring of ffprobe's codec_name output. The output's codec follows its file
    // name, not the input's codec, e.g. an Ogg of Opus is expected back as Vorbis.
    const char* codec; // of the output
};

class CompressedAudio : public MediaFiles, public testing::WithParamInterface<CompressedCase>
{
};

TEST_P (CompressedAudio, DenoisedAndAlignedPastTheCodecsDelay)
{
    const auto& formats = GetParam();
    const auto input = file (formats.input), output = file (formats.output);
    ffmpeg ({ "-i", file ("noisy.wav").getFullPathName(), "-c:a", formats.encoder, "-b:a", "192k", input.getFullPathName() });

    const auto ran = runRenderer ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (ran.exitCode, 0) << ran.output;

    EXPECT_TRUE (probe (output, "stream=codec_name").contains (formats.codec)) << probe (output, "stream=codec_name");
    expectDenoisedAndAligned (decoded (input), decoded (output));
}

INSTANTIATE_TEST_SUITE_P (
    Codecs,
    CompressedAudio,
    testing::Values (CompressedCase { "Mp3", "libmp3lame", "in.mp3", "out.mp3", "mp3" },
                     CompressedCase { "M4a", "aac", "in.m4a", "out.m4a", "aac" },
                     CompressedCase { "Opus", "libopus", "in.opus", "out.opus", "opus" },
                     CompressedCase { "OggOpusToVorbis", "libopus", "in.ogg", "out.ogg", "vorbis" },
                     CompressedCase { "Mp3ToFlac", "libmp3lame", "in.mp3", "out.flac", "flac" },
                     CompressedCase { "OpusToFlac", "libopus", "in.opus", "out.flac", "flac" }),
    [] (const testing::TestParamInfo<CompressedCase>& info) { return info.param.name; });

// A download cut short: the audio that is there, and the summary says what the file claimed.
TEST_F (MediaFiles, TruncatedMp3GivesTheAudioItHolds)
{
    const auto input = file ("cut.mp3"), output = file ("cut.wav");
    // Encoded at a constant 128k, so half the bytes hold about half the duration.
    ffmpeg ({ "-i", file ("noisy.wav").getFullPathName(), "-c:a", "libmp3lame", "-b:a", "128k", input.getFullPathName() });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    // Cuts the file at half its byte size, most likely in the middle of a frame.
    bytes.setSize (bytes.getSize() / 2);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto ran = runRenderer ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (ran.exitCode, 0) << ran.output;
    EXPECT_TRUE (ran.output.contains ("rendered what the file holds")) << ran.output;

    const auto written = readRecording (output).audio.getNumSamples();
    // The written length must be within rate / 10 = 4800 samples (0.1 s) of half the original.
    EXPECT_NEAR (written, recording.noisy.getNumSamples() / 2, rate / 10);
}

TEST_F (MediaFiles, BatchWritesTheGoodFilesReportsTheBadOneAndDoesNotDependOnJobs)
{
    const juce::StringArray names { "a.mp3", "b.m4a", "c.opus" };
    juce::StringArray inputs;
    for (const auto& name : names)
    {
        // Each input is cut to 2 seconds, encoded with ffmpeg's default encoder for its extension.
        ffmpeg ({ "-i", file ("noisy.wav").getFullPathName(), "-t", "2", file (name).getFullPathName() });
        inputs.add (file (name).getFullPathName());
    }
    file ("broken.mp4").replaceWithText ("not a video at all");
    // Inserted at index 1, so the failing file sits between good ones: a.mp3, broken.mp4, b.m4a,
    // c.opus.
    inputs.insert (1, file ("broken.mp4").getFullPathName());

    // The same four inputs are rendered with one job and with two, each into its own folder. The
    // exit code must be 1 because one file failed, even though three were written.
    for (const auto* jobs : { "1", "2" })
    {
        const auto outputs = file (juce::String ("jobs") + jobs);
        outputs.createDirectory();
        auto args = juce::StringArray { "--output-dir", outputs.getFullPathName(), "--jobs", jobs };
        args.addArray (inputs);

        const auto ran = runRenderer (args);
        EXPECT_EQ (ran.exitCode, 1) << ran.output;
        EXPECT_TRUE (ran.output.contains ("failed  broken.mp4")) << ran.output;
        EXPECT_TRUE (ran.output.contains ("3 of 4 files denoised")) << ran.output;
        EXPECT_FALSE (outputs.getChildFile ("broken.mp4").exists());
    }

    for (const auto& name : names)
    {
        const auto one = file ("jobs1").getChildFile (name), two = file ("jobs2").getChildFile (name);
        ASSERT_TRUE (one.existsAsFile()) << name;
        // The outputs must be byte-identical whichever job count made them.
        EXPECT_TRUE (one.hasIdenticalContentTo (two)) << name;
    }
}

TEST_F (MediaFiles, PipeFromFfmpegThroughTheRendererIntoFfmpeg)
{
    for (const auto* format : { "wav", "flac", "opus" })
    {
        const auto output = file (juce::String ("piped-") + format + ".wav");
        // Paths are single-quoted for bash, and joining with "' '" quotes each renderer argument
        // on its own. The two "-" are standard input and output, and --format names what standard
        // output gets.
        const auto command = "ffmpeg -v error -i '" + file ("noisy.wav").getFullPathName() + "' -f wav - | '"
                             + rendererCommand ({ "-", "-", "--format", format }).joinIntoString ("' '")
                             + "' | ffmpeg -v error -y -i - '" + output.getFullPathName() + "'";
        // With pipefail and -e, a failure at any stage fails the whole pipeline, not only at its
        // last ffmpeg.
        const auto ran = run ({ "bash", "-c", "set -eo pipefail; " + command });
        ASSERT_EQ (ran.exitCode, 0) << format << ": " << ran.output;

        // The noisy WAV, decoded the same way, is the input the piped output is checked against.
        expectDenoisedAndAligned (decoded (file ("noisy.wav")), decoded (output));
    }
}

struct MediaRefusal
{
    const char* name;
    // Plain strings: a static table outlives JUCE's leak check.
    std::vector<juce::String> ffmpegArgs; // make @in from noisy.wav (@noisy)
    // An argument starting with "@" becomes the path of the rest of the name in the test folder;
    // others pass as they are.
    std::vector<juce::String> args;       // @in and @out
    const char* message;
};

class MediaRefusals : public MediaFiles, public testing::WithParamInterface<MediaRefusal>
{
};

TEST_P (MediaRefusals, SayWhyAndWriteNothing)
{
    const auto& refusal = GetParam();
    const auto substitute = [this] (const std::vector<juce::String>& args)
    {
        juce::StringArray files;
        for (const auto& arg : args)
            files.add (arg.startsWith ("@") ? file (arg.substring (1)).getFullPathName() : arg);
        return files;
    };

    ffmpeg (substitute (refusal.ffmpegArgs));
    const auto ran = runRenderer (substitute (refusal.args));

    EXPECT_EQ (ran.exitCode, 1) << ran.output;
    EXPECT_TRUE (ran.output.contains (refusal.message)) << ran.output;
    // After a refusal, no file whose name starts with "out" may exist in the test folder.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "out*").size(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Inputs,
    MediaRefusals,
    testing::Values (
        MediaRefusal { "VideoWithoutAudio", { "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-t", "1", "@in.mp4" },
                       { "@in.mp4", "@out.mp4" }, "the input has no audio stream" },
        MediaRefusal { "StreamThatDoesNotExist", { "-i", "@noisy.wav", "-t", "1", "@in.mp3" },
                       { "@in.mp3", "@out.mp3", "--stream", "1" }, "--stream 1 does not exist: the input has 1 audio stream" },
        MediaRefusal { "MissingOutputFolder", { "-i", "@noisy.wav", "-t", "1", "@in.mp3" },
                       { "--output-dir", "@nowhere", "@in.mp3" }, "no such output folder" },
        MediaRefusal { "FormatForAFile", { "-i", "@noisy.wav", "-t", "1", "@in.mp3" },
                       { "@in.mp3", "@out.wav", "--format", "mp3" }, "--format names what standard output gets" },
        MediaRefusal { "BatchInputsOfOneName", { "-i", "@noisy.wav", "-t", "1", "@in.mp3" },
                       { "--output-dir", "@", "@in.mp3", "@./in.mp3" }, "two inputs are named in.mp3" }),
    [] (const testing::TestParamInfo<MediaRefusal>& info) { return info.param.name; });
} // namespace
