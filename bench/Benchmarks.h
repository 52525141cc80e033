// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace tarvik::bench
{
// The cases, and the names the report finds them by.
inline constexpr int audioRates[] { 44100, 48000, 96000 };
inline constexpr int audioBlockSizes[] { 32, 64, 512, 2048 };
inline constexpr int goalRate = 48000, goalBlockSize = 512, goalChannels = 2;   // the ratio's goal applies here
inline constexpr const char* processBlockName = "processBlock";
inline constexpr const char* yardstickName = "yardstick";
inline constexpr const char* editorFirstOpenName = "editor_first_open";
inline constexpr const char* editorReopenName = "editor_reopen";
inline constexpr const char* knobTurnName = "knob_turn";
inline constexpr const char* pluginCreateName = "vst3_create_prepare_destroy";

/** Repeats a case and adds the fastest repetition to the reported statistics: on a shared
    machine other work only ever adds time, so the fastest run is the one closest to the cost
    itself. The report's figures are these fastest runs. */
inline benchmark::internal::Benchmark* repeated (benchmark::internal::Benchmark* b, int repetitions)
{
    return b->Repetitions (repetitions)
        ->ReportAggregatesOnly (true)
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
}

void registerAudioBenchmarks (int repetitions);
void registerEditorBenchmarks (int repetitions);
void registerHostingBenchmarks (int repetitions);

// Figures that only a fresh process shows, each measured once per process.

/** Opens the editor once; with nothing decoded yet, this decodes every picture. */
double timeFirstEditorOpenMs();

/** Decodes every picture through the image cache on this thread, one after the other, as the
    panel did before the editor spread the decoding over all cores, then opens the editor, which
    finds them cached; the time of both. */
double timeFirstEditorOpenDecodingOnOneThreadMs();

/** The framework's image cache keeps an unused picture this long (its default). */
inline constexpr int imageCacheRetentionMs = 5000;

/** Opens and closes the editor, lets the message loop run until the image cache has dropped
    every picture, then times opening it again: a user reopening the editor a minute later.
    Negative if the pictures were still cached. */
double timeEditorOpenAfterCacheRetentionMs();

/** Scans the built VST3 and writes the description a host would keep. */
bool describeBuiltPlugin (const juce::File& xmlFile);

/** Loads the module, creates, prepares and destroys one instance from a kept description. */
double timePluginLoadMs (const juce::File& xmlFile);

/** Loads the module and creates and prepares an instance from a kept description, then times
    the host creating the plug-in's editor: its first open in this process. */
double timeVst3EditorFirstOpenMs (const juce::File& xmlFile);
} // namespace tarvik::bench
