// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "FactoryPresets.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace tarvik::render
{
namespace
{
// Turns the renderer's command-line words into an Options record, checking each value as it is
// read and the set of output paths once all are read. parseArguments walks the arguments once,
// looking each word up first among the switches and then among the options that take a value. Each
// value option's setter writes into the shared Options and returns an error text, which is empty
// on success. The first error ends the parse, and the ParseResult carries that message with
// whatever options were set so far. After the loop, help and preset listing skip the rest;
// otherwise a preset cannot be mixed with knob settings, an output is required, and
// checkDestinations compares the outputs with the input and with each other.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);

    // The whole trimmed text must be consumed, so "0.5x" leaves end on 'x' and is refused. strtod
    // does read "inf" and "nan", but isfinite refuses them.
    if (end == nullptr || *end != '\0' || ! std::isfinite (value))
        return {};

    return value;
}

juce::String setKnob (float& knob, const juce::String& name, const juce::String& text)
{
    const auto value = parseNumber (text);

    // Both ends are inclusive: "1" is accepted and "1.01" is refused. The message quotes the text
    // as given, untrimmed.
    if (! value || *value < 0.0 || *value > 1.0)
        return name + " takes a number from 0 to 1, not '" + text + "'";

    // The knob is written only after the check passes, so a refused value leaves the earlier
    // setting in place.
    knob = (float) *value;
    return {};
}

juce::String setPreset (Options& options, const juce::String& name)
{
    const auto preset = presets::findFactoryPreset (name.toStdString());

    // The error lists every factory preset name, so the user can correct a misspelt name.
    if (! preset)
        return "unknown preset '" + name + "'; the presets are: " + juce::String (presets::factoryPresetNames());

    // A preset overwrites all four settings, including an earlier --off. Mixing it with knob
    // options is caught after the loop in parseArguments, so argument order does not matter.
    options.preset = name;
    options.drive = preset->drive;
    options.tone = preset->tone;
    options.level = preset->level;
    options.effectOn = preset->effectOn;
    return {};
}

juce::String setRate (Options& options, const juce::String& text)
{
    const auto value = parseNumber (text);

    // Inclusive range. rate stays empty unless this succeeds.
    if (! value || *value < 8000.0 || *value > 768000.0)
        return "--rate takes a sample rate from 8000 to 768000 Hz, not '" + text + "'";

    options.rate = *value;
    return {};
}

juce::String setBlockSize (Options& options, const juce::String& text)
{
    const auto value = parseNumber (text);

    // The floor test refuses "512.5". strtod reads exponents, so "1e3" is accepted as 1000. The
    // 65536 cap keeps the int cast in range.
    if (! value || *value < 1.0 || *value > 65536.0 || *value != std::floor (*value))
        return "--block takes a whole number of samples from 1 to 65536, not '" + text + "'";

    options.blockSize = (int) *value;
    return {};
}

juce::File fileFromArgument (const juce::String& text)
{
    // A relative path is taken from the directory the program runs in.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

/** "-" is standard output; a file named "-" can still be given as ./- */
Destination destinationFromArgument (const juce::String& text)
{
    // Only the exact text "-" means standard output; "./-" is an ordinary file named "-".
    return text == "-" ? Destination { {}, true } : Destination { fileFromArgument (text), false };
}

/** The same file, seen through symbolic links and relative paths; works for files not yet made. */
bool sameFile (const juce::File& a, const juce::File& b)
{
    // An empty File never matches. A destination that is unwanted or goes to standard output has
    // an empty file, so it never collides by path.
    if (a == juce::File() || b == juce::File())
        return false;

    std::error_code errorA, errorB;
    // weakly_canonical resolves the part of the path that exists and appends the rest lexically,
    // so an output that is not yet created still compares correctly with an existing link to the
    // same place.
    const auto pathA = std::filesystem::weakly_canonical (a.getFullPathName().toStdString(), errorA);
    const auto pathB = std::filesystem::weakly_canonical (b.getFullPathName().toStdString(), errorB);
    // If either path cannot be resolved, the comparison falls back to the plain File paths.
    return (errorA || errorB) ? a == b : pathA == pathB;
}

/** The framework's File::isDirectory tests one bit of the mode, which a socket has too. */
bool isDirectory (const juce::File& file)
{
    std::error_code error;
    // The error_code overload yields false when the path does not exist, so a new output path
    // passes this test.
    return file != juce::File() && std::filesystem::is_directory (file.getFullPathName().toStdString(), error);
}

juce::String checkDestinations (const Options& options)
{
    struct Named
    {
        const char* name;
        Destination destination;
    };

    // Each destination is compared only with those listed before it, so the later one is named
    // first. For example, "-o x.png --plot x.png" reports "--plot and the output are the same
    // file".
    const Named destinations[] = { { "the output", options.output },
                                         { "--plot", options.plot },
                                         { "--snapshot", options.snapshot },
                                         { "--preset-sheet", options.presetSheet } };

    for (size_t i = 0; i < std::size (destinations); ++i)
    {
        const auto& d = destinations[i];
        const auto& file = d.destination.file;

        if (! d.destination.isWanted())
            continue;

        // With no input file (the built-in riff) there is nothing to overwrite.
        if (options.input != juce::File() && sameFile (file, options.input))
            return juce::String (d.name) + " would overwrite the input file " + options.input.getFullPathName();

        if (isDirectory (file))
            return juce::String (d.name) + " is a directory: " + file.getFullPathName();

        for (size_t j = 0; j < i; ++j)
        {
            const auto& other = destinations[j].destination;

            // Two "-" destinations would interleave their bytes on the one stream.
            if (d.destination.standardOutput && other.standardOutput)
                return juce::String (d.name) + " and " + destinations[j].name + " both go to standard output";

            if (sameFile (file, other.file))
                return juce::String (d.name) + " and " + destinations[j].name + " are the same file";
        }
    }

    return {};
}
} // namespace

ParseResult parseArguments (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;

    using Setter = std::function<juce::String (const juce::String&)>;
    // These lambdas capture options by reference, so they are only valid during this call. Each
    // returns an error text, which is empty when the value was taken.
    const std::pair<const char*, Setter> valueOptions[] = {
        { "--output", [&] (auto& v) { options.output = destinationFromArgument (v); return juce::String(); } },
        { "-o", [&] (auto& v) { options.output = destinationFromArgument (v); return juce::String(); } },
        { "--plugin", [&] (auto& v) { options.plugin = v; return juce::String(); } },
        { "--plot", [&] (auto& v) { options.plot = destinationFromArgument (v); return juce::String(); } },
        { "--snapshot", [&] (auto& v) { options.snapshot = destinationFromArgument (v); return juce::String(); } },
        { "--preset-sheet", [&] (auto& v) { options.presetSheet = destinationFromArgument (v); return juce::String(); } },
        { "--drive", [&] (auto& v) { return setKnob (options.drive, "--drive", v); } },
        { "--tone", [&] (auto& v) { return setKnob (options.tone, "--tone", v); } },
        { "--level", [&] (auto& v) { return setKnob (options.level, "--level", v); } },
        { "--rate", [&] (auto& v) { return setRate (options, v); } },
        { "--block", [&] (auto& v) { return setBlockSize (options, v); } },
        { "--preset", [&] (auto& v) { return setPreset (options, v); } },
    };

    // The nullptr entry marks --off: it clears effectOn instead of setting a flag to true.
    const std::pair<const char*, bool*> switches[] = {
        { "--off", nullptr }, { "--quiet", &options.quiet }, { "-q", &options.quiet },
        { "--help", &options.help }, { "-h", &options.help }, { "--list-presets", &options.listPresets },
    };
    // Checked against --preset only after every argument is read, so "--drive 0.3 --preset X" and
    // "--preset X --drive 0.3" fail alike.
    bool knobsGiven = false;

    // Returns a copy of result with the message set; the options read so far stay in it.
    auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];
        std::optional<juce::String> attachedValue;

        // Only long options split at the first '='. "--plot=a=b.png" gives name "--plot" and value
        // "a=b.png". "-o=x" is not split, so it falls through to the unknown-option error.
        if (argument.startsWith ("--") && argument.contains ("="))
        {
            attachedValue = argument.fromFirstOccurrenceOf ("=", false, false);
            argument = argument.upToFirstOccurrenceOf ("=", false, false);
        }

        // Computed from the name after splitting, so "--drive=0.3" counts too.
        knobsGiven = knobsGiven || argument == "--drive" || argument == "--tone" || argument == "--level" || argument == "--off";

        const auto isSwitch = std::find_if (std::begin (switches), std::end (switches),
                                            [&] (auto& s) { return argument == s.first; });

        if (isSwitch != std::end (switches))
        {
            // "--quiet=1" is refused rather than ignored.
            if (attachedValue)
                return fail (argument + " takes no value");

            if (isSwitch->second == nullptr)
                options.effectOn = false;
            else
                *isSwitch->second = true;

            continue;
        }

        const auto isValueOption = std::find_if (std::begin (valueOptions), std::end (valueOptions),
                                                 [&] (auto& o) { return argument == o.first; });

        if (isValueOption != std::end (valueOptions))
        {
            // The next argument is taken as the value even if it starts with "-", so "-o -" works.
            // "--drive -1" reaches setKnob and is refused there.
            if (! attachedValue && i + 1 >= arguments.size())
                return fail (argument + " needs a value");

            // ++i consumes the value so the loop does not read it again as an option or input.
            const auto error = isValueOption->second (attachedValue ? *attachedValue : arguments[++i]);

            if (error.isNotEmpty())
                return fail (error);

            continue;
        }

        // This includes a lone "-", so the input cannot be standard input. An input file whose
        // name starts with "-" must be given as ./-name.
        if (argument.startsWith ("-"))
            return fail ("unknown option " + argument + " (see --help)");

        if (options.input != juce::File())
            return fail ("more than one input file: " + argument);

        options.input = fileFromArgument (argument);
    }

    // Help and the preset list need no output, so they return before the output checks.
    if (options.help || options.listPresets)
        return result;

    if (options.preset.isNotEmpty() && knobsGiven)
        return fail ("--preset sets the knobs and the switch; give either a preset or knob values");

    if (! options.output.isWanted())
        return fail ("no output file: give one with -o FILE.wav, or -o - for standard output");

    if (const auto error = checkDestinations (options); error.isNotEmpty())
        return fail (error);

    return result;
}

// The knob and block defaults quoted here match the initialisers in Options, and the ranges match
// setKnob and setBlockSize.
juce::String usage()
{
    return R"(Usage: tarvik-render [INPUT] -o OUTPUT.wav [options]

Renders INPUT (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3; default: a built-in plucked-guitar riff) through
the Tarvik plug-in binary and writes a 32-bit float WAV at the input's sample rate.

  -o, --output FILE      the WAV file to write; - for standard output
  --plugin PATH          a VST3 bundle, an LV2 bundle or an LV2 URI, looked up in
                         $LV2_PATH or ~/.lv2, /usr/local/lib/lv2 and /usr/lib/lv2
                         (default: the first Tarvik.vst3 in ~/.vst3, /usr/lib/vst3 and
                         /usr/local/lib/vst3; run from its build tree, the VST3 built with it)
  --drive X              drive knob, 0 to 1 (default 0.5)
  --tone X               tone knob, 0 to 1 (default 0.5)
  --level X              level knob, 0 to 1 (default 0.5)
  --off                  footswitch off: the audio passes untouched
  --preset NAME          a factory preset's knobs and switch, read from its preset file
                         (the .vstpreset a VST3 host reads, or the LV2 bundle's presets.ttl)
  --list-presets         the factory presets' names
  --preset-sheet FILE.png  the input through every factory preset, one row each: the output
                         waveform and the static transfer curve
  --rate HZ              sample rate of the built-in riff (default 48000)
  --block N              samples per block handed to the plug-in (default 512)
  --plot FILE.png        draw waveforms, spectra and the static transfer curve
  --snapshot FILE.png    draw the plug-in's editor with these settings
  -q, --quiet            no progress bar (there is none unless at a terminal)
  -h, --help             this text
  --version              the version and the licence

Where the output goes (the WAV and each picture alike): a regular file, or a new path, is
replaced only once the render and the pictures are complete; a symbolic link is followed and
stays a link; a device, a named pipe or a socket is written in place and never removed; - is
standard output (as in "tarvik-render in.wav -o - | sox - out.flac"); a directory is refused.
Messages go to standard error; the progress bar shows only when standard output and standard
error are terminals.

Exit status: 0 when the files are written, 2 for unusable arguments, 1 when the render cannot
be done (unreadable input, a plug-in that does not load, a file that cannot be written), 130 or
143 when SIGINT or SIGTERM stopped it. An input is rendered as far as its audio decodes, whatever
its header claims.
)";
}
} // namespace tarvik::render
