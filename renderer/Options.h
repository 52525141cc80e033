// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tarvik::render
{
/** Where one output goes: a path, or standard output (given as "-"). */
struct Destination
{
    juce::File file;               // none, and not standardOutput: the output is not wanted
    bool standardOutput = false;

    bool isWanted() const noexcept { return standardOutput || file != juce::File(); }

    /** The path, or "standard output", for messages. */
    juce::String name() const { return standardOutput ? juce::String ("standard output") : file.getFullPathName(); }
};

/** What one run of the renderer is asked to do. */
struct Options
{
    juce::File input;            // none: the built-in riff
    Destination output;
    juce::String plugin;         // VST3 bundle, LV2 bundle or LV2 URI; empty: see defaultPlugin
    Destination plot;            // not wanted: no plot
    Destination snapshot;        // not wanted: no editor picture
    Destination presetSheet;     // not wanted: no picture of the input through every factory preset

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
