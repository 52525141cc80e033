// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tarvik::render
{
/** What one run of the renderer is asked to do. */
struct Options
{
    juce::File input;            // none: the built-in riff
    juce::File output;
    juce::String plugin;         // VST3 bundle, LV2 bundle or LV2 URI; empty: see defaultPlugin
    juce::File plot;             // none: no plot
    juce::File snapshot;         // none: no editor picture
    juce::File presetSheet;      // none: no picture of the input through every factory preset

    float drive = 0.5f;
    float tone = 0.5f;
    float level = 0.5f;
    bool effectOn = true;
    juce::String preset;         // a factory preset's name: the knobs and switch come from its file

    std::optional<double> rate;  // the riff's rate; an input file keeps its own
    int blockSize = 512;
    bool quiet = false;
    bool help = false;
    bool listPresets = false;
};

struct ParseResult
{
    Options options;
    juce::String error;          // empty when the arguments are usable

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Reads the command line (without the program name). Checks the values themselves and that no
    file written would replace the input or another output; it does not touch the files. */
ParseResult parseArguments (const juce::StringArray& arguments);

/** The text printed for --help. */
juce::String usage();
} // namespace tarvik::render
