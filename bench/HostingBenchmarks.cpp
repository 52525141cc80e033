// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in as a host meets it: the framework's VST3 hosting loads the built module, creates
// an instance, prepares it and destroys it.
#include "Benchmarks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace tarvik::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

juce::File builtVst3Bundle()
{
    // …/Tarvik.vst3/Contents/x86_64-linux/Tarvik.so
    return juce::File (TARVIK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** Creates, prepares and destroys one instance; the module is loaded on the first call in a
    process and kept by the framework afterwards. Returns seconds, or a negative number. */
double createPrepareDestroy (const juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::String error;

    const auto start = Clock::now();
    auto instance = format.createInstanceFromDescription (description, hostRate, hostBlock, error);
    if (instance == nullptr)
        return -1.0;
    instance->prepareToPlay (hostRate, hostBlock);
    instance.reset();
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void createPrepareDestroyBenchmark (benchmark::State& state)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, builtVst3Bundle().getFullPathName());

    if (descriptions.isEmpty())
    {
        state.SkipWithError ("the built VST3 was not found");
        return;
    }

    for (auto _ : state)
    {
        const auto seconds = createPrepareDestroy (*descriptions[0]);
        if (seconds < 0.0)
        {
            state.SkipWithError ("the instance could not be created");
            return;
        }
        state.SetIterationTime (seconds);
    }
}
} // namespace

bool describeBuiltPlugin (const juce::File& xmlFile)
{
    // A host scans once and keeps what it found; a later session loads from that description.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, builtVst3Bundle().getFullPathName());

    return ! descriptions.isEmpty() && descriptions[0]->createXml()->writeTo (xmlFile);
}

double timePluginLoadMs (const juce::File& xmlFile)
{
    juce::PluginDescription description;
    const auto xml = juce::parseXML (xmlFile);

    if (xml == nullptr || ! description.loadFromXml (*xml))
        return -1.0;

    return 1000.0 * createPrepareDestroy (description);
}

double timeVst3EditorFirstOpenMs (const juce::File& xmlFile)
{
    juce::PluginDescription description;
    const auto xml = juce::parseXML (xmlFile);
    if (xml == nullptr || ! description.loadFromXml (*xml))
        return -1.0;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, hostRate, hostBlock, error);
    if (instance == nullptr)
        return -1.0;
    instance->prepareToPlay (hostRate, hostBlock);

    // The host asks for the plug-in's view; the plug-in builds its editor there.
    const auto start = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
    if (editor == nullptr)
        return -1.0;

    instance->editorBeingDeleted (editor.get());
    editor.reset();
    return 1000.0 * seconds;
}

void registerHostingBenchmarks (int repetitions)
{
    repeated (benchmark::RegisterBenchmark (pluginCreateName, createPrepareDestroyBenchmark), repetitions)
        ->UseManualTime()->MinTime (0.2)->Unit (benchmark::kMillisecond);
}
} // namespace tarvik::bench
