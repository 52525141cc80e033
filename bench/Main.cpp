// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-bench: every figure of the plug-in's performance, and each against its goal.
//
//   tarvik-bench [--goal-rows FILE] [--repetitions N] [--processes N] [benchmark flags]
//
// Runs the Google Benchmark cases (processBlock and the yardstick, the editor, the hosting), each
// repeated and the repetitions interleaved at random, then measures what only a fresh process
// shows (the first editor open, the first load of the module) in N child processes of its own
// (default 7), and prints the tables. --goal-rows also writes the
// goal table's rows to FILE. The children are started as
//   tarvik-bench --once editor-open | --once editor-open-after-retention | --once editor-open-one-thread
//              | --once inflate | --once inflate-reused
//              | --once describe FILE | --once plugin-load FILE | --once vst3-editor-open FILE
#include "Benchmarks.h"
#include "PictureDecoding.h"
#include "Report.h"
#include "SettledChain.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using namespace tarvik::bench;

int runOnce (const juce::StringArray& args)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto what = args[2];

    if (what == "editor-open")
        std::cout << timeFirstEditorOpenMs() << '\n';
    else if (what == "editor-open-one-thread")
        std::cout << timeFirstEditorOpenDecodingOnOneThreadMs() << '\n';
    else if (what == "editor-open-after-retention")
        std::cout << timeEditorOpenAfterCacheRetentionMs() << '\n';
    else if (what == "inflate")
        std::cout << inflateImageDataMs (embeddedPictures(), InflateOutput::kept) << '\n';
    else if (what == "inflate-reused")
        std::cout << inflateImageDataMs (embeddedPictures(), InflateOutput::reused) << '\n';
    else if (what == "describe")
        return describeBuiltPlugin (juce::File (args[3])) ? 0 : 1;
    else if (what == "plugin-load")
        std::cout << timePluginLoadMs (juce::File (args[3])) << '\n';
    else if (what == "vst3-editor-open")
        std::cout << timeVst3EditorFirstOpenMs (juce::File (args[3])) << '\n';
    else
        return 2;

    return 0;
}

/** Runs "tarvik-bench --once ..." in a child process; its output, if it succeeded. */
std::optional<juce::String> runOnceInChild (juce::StringArray onceArgs)
{
    onceArgs.insert (0, "--once");
    onceArgs.insert (0, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());

    juce::ChildProcess child;
    if (! child.start (onceArgs))
        return std::nullopt;

    const auto output = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
        return std::nullopt;
    return output;
}

Spread spreadOf (std::vector<double> values)
{
    if (values.empty())
        return {};

    std::sort (values.begin(), values.end());
    return { (int) values.size(), values.front(), values[values.size() / 2], values.back() };
}

/** Each figure over fresh processes, one measurement each. Round by round, every figure once a
    round, so that a busy spell on the shared machine falls on all figures a little rather than
    on one of them entirely. */
FreshProcessFigures measureFreshProcesses (int processes)
{
    const juce::TemporaryFile description (".xml");
    const auto path = description.getFile().getFullPathName();
    const auto described = runOnceInChild ({ "describe", path }).has_value();

    FreshProcessFigures figures;
    std::vector<std::pair<Spread*, juce::StringArray>> figureArgs {
        { &figures.editorFirstOpenMs, { "editor-open" } },
        { &figures.editorOneThreadOpenMs, { "editor-open-one-thread" } },
        { &figures.inflateYardstickMs, { "inflate" } },
        { &figures.inflateReusedMs, { "inflate-reused" } },
        { &figures.editorOpenAfterRetentionMs, { "editor-open-after-retention" } },
    };
    if (described)
    {
        figureArgs.push_back ({ &figures.pluginLoadMs, { "plugin-load", path } });
        figureArgs.push_back ({ &figures.vst3EditorFirstOpenMs, { "vst3-editor-open", path } });
    }

    std::vector<std::vector<double>> values (figureArgs.size());
    for (int round = 0; round < processes; ++round)
        for (size_t i = 0; i < figureArgs.size(); ++i)
            if (const auto output = runOnceInChild (figureArgs[i].second))
                if (const auto value = output->trim().getDoubleValue(); value > 0.0)
                    values[i].push_back (value);

    for (size_t i = 0; i < figureArgs.size(); ++i)
        *figureArgs[i].first = spreadOf (values[i]);
    return figures;
}

double fileBytes (const char* path)
{
    const juce::File file (path);
    return file.existsAsFile() ? (double) file.getSize() : -1.0;
}

/** Takes "--name value" out of the arguments. */
juce::String takeOption (std::vector<char*>& args, const char* name, const char* fallback)
{
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (juce::String (args[i]) == name)
        {
            juce::String value (args[i + 1]);
            args.erase (args.begin() + (long) i, args.begin() + (long) i + 2);
            return value;
        }
    return fallback;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && juce::String (argv[1]) == "--once")
        return runOnce (juce::StringArray (argv, argc));

    std::vector<char*> args (argv, argv + argc);
    const auto goalRowsPath = takeOption (args, "--goal-rows", "");
    const auto repetitions = takeOption (args, "--repetitions", "5").getIntValue();
    const auto processes = takeOption (args, "--processes", "7").getIntValue();

    // Repetitions of all cases in random order, so that a busy spell on a shared machine falls
    // on several cases a little rather than on one case entirely.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of (args.begin(), args.end(), [] (const char* a) { return juce::String (a).contains ("interleaving"); }))
        args.insert (args.begin() + 1, interleave);

    auto count = (int) args.size();
    benchmark::Initialize (&count, args.data());
    if (benchmark::ReportUnrecognizedArguments (count, args.data()))
        return 2;

    const juce::ScopedJuceInitialiser_GUI gui;

    registerAudioBenchmarks (repetitions);
    registerEditorBenchmarks (repetitions);
    registerHostingBenchmarks (repetitions);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    const auto fresh = measureFreshProcesses (processes);
    const auto difference = largestDifferenceFromYardstick (goalRate, goalBlockSize, goalChannels);

    std::ofstream goalRowsFile;
    if (goalRowsPath.isNotEmpty())
        goalRowsFile.open (goalRowsPath.toStdString(), std::ios::app);

    const BinarySizes sizes { fileBytes (TARVIK_VST3_BINARY), fileBytes (TARVIK_LV2_BINARY),
                              fileBytes (TARVIK_STANDALONE_BINARY) };
    printReport (reporter, fresh, sizes, difference, std::cout, goalRowsFile);
    return 0;
}
