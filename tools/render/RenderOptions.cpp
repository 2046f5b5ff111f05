/*
 * Turns the argument list into a RenderOptions in one pass: options take the next argument as
 * their value, and every other argument is collected as a file name. The mode is settled
 * afterwards: with an output folder every name is an input, otherwise exactly an input and an
 * output are needed, where "-" stands for a pipe. Each number goes through parseNumber and an
 * inclusive range check, and any failure throws RenderError with a message naming the option.
 * Relative paths are taken from the working directory, and the default bundle is chosen from the
 * install folder or the build.
 */
#include "RenderOptions.h"

#include "BuiltBundle.h"
#include "RenderError.h"

#include <cmath>
#include <cstdlib>

namespace render
{
// A raw string, so its line breaks and the single backslashes of the Windows path come out exactly
// as written.
const char* const usage = R"(usage: hushling-render INPUT OUTPUT [options]
       hushling-render --output-dir DIR [--jobs N] INPUT... [options]

Denoises a speech recording through the Hushling Noise Suppressor VST3 bundle, loaded as a host loads it, and
writes the result with the input's length, sample rate and channel count. The plug-in's delay is removed, so the
output lines up with the input.

INPUT is mono or stereo audio at 8 to 768 kHz; the audio it holds is rendered, whatever its header claims.
  Linux:   anything FFmpeg decodes: WAV, AIFF, FLAC, Ogg Vorbis, MP3, AAC/M4A, Opus, WMA, ... and the audio of a
           video (MP4, MOV, MKV, WebM, AVI, ...); - reads standard input.
  Windows: WAV, AIFF, FLAC or Ogg Vorbis.
OUTPUT's extension chooses its format:
  .wav (RF64 past 4 GiB), .aif/.aiff, .flac: the input's bit depth, or 24 bits for a compressed input.
  Linux also: .mp3 (LAME, 96 kbit/s a channel), .m4a (AAC, 96 kbit/s a channel), .opus (64 kbit/s a channel, 48 kHz),
           .ogg (Vorbis, 96 kbit/s a channel); for a video .mp4, .m4v, .mov, .mkv, .webm or .avi: every other
           stream (picture, other audio, subtitles, chapters, metadata) copied as it was, and the denoised audio in
           the read stream's place, in its codec where FFmpeg encodes it; - writes standard output (WAV, or
           --format). OUTPUT must not be INPUT, nor a file made read-only.

  --clean N       voice threshold of the gate, 0 to 100 (0 never mutes)
  --speed N       how soon the gate closes after speech, 0 to 100
  --filter HZ     corner of the low-cut filter, 20 to 500
  --mono on|off   fold the channels to their average
  --block N       host block size in samples, 32 to 8192 (default 512)
  --state FILE    restore a state saved by hushling-inspect --save before the settings above
  --stream N      denoise the audio stream numbered N from 0 (default: the one a player picks)
  --format NAME   the format written to standard output: wav (default), flac, mp3, opus or ogg
  --output-dir DIR  write each INPUT to DIR under its own name; a line per file says how it went, and the exit
                  status is 1 when any failed
  --jobs N        with --output-dir, files rendered at once (default: the number of cores)
  --bundle PATH   the VST3 bundle to use (default: Hushling Noise Suppressor.vst3 when installed in the
                  VST3 folder, ~/.vst3 on Linux or C:\Program Files\Common Files\VST3 on Windows, else the one
                  this build made)
  --help          show this text

A progress bar is shown when standard error is a terminal; a summary goes to standard output (to standard error
when standard output is the audio). Ctrl-C, SIGTERM and SIGHUP stop a render without leaving a file.
)";

namespace
{
// The same bounds that the usage text and the --block error message state.
constexpr int smallestBlock = 32;
constexpr int largestBlock = 8192;

// getChildFile returns an absolute path unchanged, so only relative arguments depend on the
// working directory.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The whole text as a finite number, or nothing.
std::optional<double> parseNumber (const juce::String& text)
{
    // Trimming lets surrounding spaces through; strtod alone would still stop at trailing spaces.
    const auto digits = text.trim().toStdString();
    char* end = nullptr;
    const auto value = std::strtod (digits.c_str(), &end);

    // Rejects empty text, leftovers such as "10x", and infinities or NaN; strtod also reads forms
    // like "1e2", which pass as 100.
    if (digits.empty() || *end != '\0' || ! std::isfinite (value))
        return {};

    return value;
}

float number (const juce::String& option, const juce::String& text, float lowest, float highest)
{
    const auto value = parseNumber (text);

    // Both bounds are inclusive, so --clean 0 and --clean 100 are accepted.
    if (! value || *value < lowest || *value > highest)
        throw RenderError (option + " takes a number from " + juce::String (lowest) + " to " + juce::String (highest)
                           + ", not \"" + text + "\"");

    return (float) *value;
}

int wholeNumber (const juce::String& option, const juce::String& text, int lowest)
{
    const auto value = parseNumber (text);

    // "2.5" fails the floor test; the cap of a million keeps the cast to int in range.
    if (! value || *value != std::floor (*value) || *value < lowest || *value > 1.0e6)
        throw RenderError (option + " takes a whole number from " + juce::String (lowest) + ", not \"" + text + "\"");

    return (int) *value;
}

int blockSize (const juce::String& text)
{
    const auto value = parseNumber (text);

    if (! value || *value != std::floor (*value) || *value < smallestBlock || *value > largestBlock)
        throw RenderError ("--block takes a whole number of samples from " + juce::String (smallestBlock) + " to "
                           + juce::String (largestBlock) + ", not \"" + text + "\"");

    return (int) *value;
}

bool onOff (const juce::String& text)
{
    // The comparison is case-sensitive, so "ON" or "Off" throws.
    if (text == "on")
        return true;
    if (text == "off")
        return false;

    throw RenderError ("--mono takes on or off, not \"" + text + "\"");
}
} // namespace

RenderOptions parseOptions (const juce::StringArray& args, const juce::File& bundle)
{
    RenderOptions options;
    options.bundle = bundle;
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Advances i past the value it returns, so the loop does not take that value as a file
        // name; an option given last with nothing after it throws.
        auto value = [&]
        {
            if (i + 1 >= args.size())
                throw RenderError (arg + " needs a value (see --help)");
            return args[++i];
        };

        if (arg == "--clean")
            options.clean = number (arg, value(), 0.0f, 100.0f);
        else if (arg == "--speed")
            options.speed = number (arg, value(), 0.0f, 100.0f);
        else if (arg == "--filter")
            options.filter = number (arg, value(), 20.0f, 500.0f);
        else if (arg == "--mono")
            options.mono = onOff (value());
        else if (arg == "--block")
            options.blockSize = blockSize (value());
        else if (arg == "--state")
            options.state = resolve (value());
        else if (arg == "--bundle")
            options.bundle = resolve (value());
        else if (arg == "--stream")
            options.stream = wholeNumber (arg, value(), 0);
        else if (arg == "--format")
            options.format = value();
        else if (arg == "--output-dir")
            options.outputFolder = resolve (value());
        else if (arg == "--jobs")
            options.jobs = wholeNumber (arg, value(), 1);
        else if (arg.startsWith ("-") && arg != "-")
            throw RenderError ("unknown option " + arg + " (see --help)");
        else
            files.add (arg);
    }

    // 0 can only mean --jobs was not given, since wholeNumber requires at least 1 for it.
    if (options.jobs == 0)
        options.jobs = juce::SystemStats::getNumCpus();

    // An empty File means no output folder was given; in folder mode --format is not checked and
    // no pipe flags are set.
    if (options.outputFolder != juce::File())
    {
        if (files.isEmpty())
            throw RenderError ("--output-dir needs the input files after it (see --help)");
        if (files.contains ("-"))
            throw RenderError ("--output-dir takes files, not standard input");

        for (const auto& file : files)
            options.inputs.add (resolve (file));
        return options;
    }

    // Example: "in.wav out.wav --clean 50" leaves two names and passes, while a missing OUTPUT
    // leaves one and throws.
    if (files.size() != 2)
        throw RenderError ("needs an INPUT and an OUTPUT file, got " + juce::String (files.size())
                           + " file name(s) (see --help)");

    options.inputFromPipe = files[0] == "-";
    options.outputToPipe = files[1] == "-";

    // --format only makes sense for standard output, where no extension exists to choose the
    // format.
    if (options.format.isNotEmpty() && ! options.outputToPipe)
        throw RenderError ("--format names what standard output gets; a file's extension names its format");

    // An empty File stands for the pipe side, so later code must test the pipe flags before using
    // these paths.
    options.input = options.inputFromPipe ? juce::File() : resolve (files[0]);
    options.output = options.outputToPipe ? juce::File() : resolve (files[1]);
    return options;
}

// Where hosts look for VST3 plug-ins, and so where the bundle is installed.
juce::File vst3Folder()
{
   #if JUCE_WINDOWS
    // Falls back to the usual folder when CommonProgramFiles is not set.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", "C:\\Program Files\\Common Files"))
        .getChildFile ("VST3");
   #else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
   #endif
}

juce::File defaultBundle()
{
    const auto installed = vst3Folder().getChildFile ("Hushling Noise Suppressor.vst3");

    // A VST3 bundle is a folder, so only an existing directory counts as installed; otherwise the
    // path from BuiltBundle.h is used, read as UTF-8.
    return installed.isDirectory() ? installed : juce::File (juce::CharPointer_UTF8 (builtBundlePath));
}
} // namespace render
