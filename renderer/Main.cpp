// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-render: renders audio through a Tarvik plug-in binary (VST3 or LV2) hosted by the
// framework, as a host would, and draws what it did. See usage() in Options.cpp.
#include "Analysis.h"
#include "Files.h"
#include "EditorSnapshot.h"
#include "FactoryPresetFiles.h"
#include "FactoryPresets.h"
#include "HostState.h"
#include "Interruption.h"
#include "Options.h"
#include "Plot.h"
#include "PluginHosting.h"
#include "PluginSearch.h"
#include "Progress.h"
#include "Render.h"
#include "Riff.h"
#include "Targets.h"
#include "TransferCurve.h"

#include <csignal>
#include <iostream>
#include <limits>
#include <unistd.h>

using namespace tarvik::render;
using namespace tarvik::host;

namespace
{
constexpr double defaultRiffRate = 48000.0;

struct Failure
{
    juce::String message;
    int exitCode = 1;
};

/** Where the audio comes from: an opened file, or the riff held in memory. */
struct Input
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::PositionableAudioSource> source;   // reads from reader, if there is one
    double sampleRate = 0.0;
    int channels = 0;
    juce::String name;
};

Input openSource (const Options& options)
{
    Input input;

    if (options.input == juce::File())
    {
        input.sampleRate = options.rate.value_or (defaultRiffRate);
        auto riff = synthesiseRiff (input.sampleRate);
        input.channels = riff.getNumChannels();
        input.source = std::make_unique<juce::MemoryAudioSource> (riff, true);
        input.name = "the built-in riff";
        return input;
    }

    auto opened = openInput (options.input);

    if (opened.reader == nullptr)
        throw Failure { opened.error };

    if (options.rate && *options.rate != opened.reader->sampleRate)
        throw Failure { "--rate sets the built-in riff's rate; " + options.input.getFileName() + " is at "
                            + juce::String (opened.reader->sampleRate) + " Hz and is rendered at that rate", 2 };

    if (opened.note.isNotEmpty())
        std::cerr << "tarvik-render: " << opened.note << "\n";

    input.reader = std::move (opened.reader);
    input.sampleRate = input.reader->sampleRate;
    input.channels = (int) input.reader->numChannels;
    input.source = std::make_unique<juce::AudioFormatReaderSource> (input.reader.get(), false);
    input.name = options.input.getFileName();
    return input;
}

/** A bundle by its name (the plot should not depend on where it is installed), a URI as it is. */
juce::String shownName (const juce::String& pluginLocation)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (pluginLocation);
    return file.exists() ? file.getFileName() : pluginLocation;
}

juce::String settingsText (const Options& options)
{
    const auto preset = options.preset.isNotEmpty() ? options.preset + ": " : juce::String();
    return preset + "drive " + juce::String (options.drive, 2) + ", tone " + juce::String (options.tone, 2) + ", level "
           + juce::String (options.level, 2) + (options.effectOn ? ", on" : ", off");
}

juce::Array<juce::File> presetFolders()
{
    return vst3PresetDirectories (currentExecutable(), BuildTree::ofThisRenderer(), SearchPlaces::ofThisSystem());
}

/** The LV2 bundle a location names: the bundle itself, or the one found for a URI. */
juce::File lv2BundleOf (const juce::String& pluginLocation)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (pluginLocation);
    return file.isDirectory() ? file : findLv2Bundle (pluginLocation, SearchPlaces::ofThisSystem());
}

/** What the plot needs to know of the signals, gathered block by block while rendering. */
struct SignalSummaries
{
    explicit SignalSummaries (juce::int64 total) : inputWave (total, columns), outputWave (total, columns) {}

    void add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
    {
        inputWave.add (in);
        outputWave.add (out);
        inputSpectrum.add (in);
        outputSpectrum.add (out);
    }

    static constexpr int columns = 1400;
    WaveformEnvelope inputWave, outputWave;
    SpectrumAverage inputSpectrum, outputSpectrum;
};

Failure writeFailure (const juce::String& name, const juce::String& reason)
{
    return { "cannot write " + name + (reason.isNotEmpty() ? ": " + reason : juce::String()) };
}

/** Where a destination leads; refused in one line when nothing can be written there. */
Target targetOrFail (const Destination& destination)
{
    auto target = findTarget (destination);

    if (target.error.isNotEmpty())
        throw Failure { target.error };

    return target;
}

void stopIfInterrupted()
{
    if (const auto signal = interruption::pendingSignal(); signal != 0)
        throw Failure { juce::String ("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM")
                            + "; no file replaced", 128 + signal };
}

/** Refuses before rendering when the output cannot fit on its file system. A stream keeps
    nothing on one. */
void checkFreeSpace (const Target& target, const Input& input)
{
    if (target.isStream())
        return;

    const auto output = target.file;
    constexpr juce::int64 headerBytes = 4096;
    const auto needed = input.source->getTotalLength() * input.channels * (juce::int64) sizeof (float) + headerBytes;
    const auto available = output.getParentDirectory().getBytesFreeOnVolume();

    // 0 is also what the framework says when it cannot ask; a write that fails still stops the render.
    if (available > 0 && needed > available)
        throw Failure { "the output needs " + juce::File::descriptionOfSizeInBytes (needed) + " but "
                        + output.getParentDirectory().getFullPathName() + " has "
                        + juce::File::descriptionOfSizeInBytes (available) + " free" };
}

/** Loads the plug-in, renders the whole input through it into the output (if any) and the
    summaries; returns the plug-in's format name. */
juce::String renderInto (const Options& options, const juce::String& pluginLocation, Input& input, WavOutput* output,
                         SignalSummaries* summaries)
{
    PluginHost host;
    auto loaded = host.load (pluginLocation, input.sampleRate, options.blockSize);

    if (loaded.instance == nullptr)
        throw Failure { loaded.error };

    auto& plugin = *loaded.instance;
    // A preset's settings come from its file alone: the plug-in starts from cleared settings, so
    // that the check after loading the file shows that the file set them.
    const auto chunk = options.preset.isEmpty() ? makeStateChunk (options.drive, options.tone, options.level, options.effectOn)
                                                : makeStateChunk (0.0f, 0.0f, 0.0f, false);

    if (const auto error = prepareForRender (plugin, input.channels, input.sampleRate, options.blockSize, chunk); error.isNotEmpty())
        throw Failure { error };

    if (options.preset.isNotEmpty())
        if (const auto error = applyFactoryPreset (plugin, options.preset, presetFolders(), lv2BundleOf (pluginLocation));
            error.isNotEmpty())
            throw Failure { error };

    const auto total = input.source->getTotalLength();
    ProgressBar progress (total, input.sampleRate, ProgressBar::isWanted (total, input.sampleRate, options.quiet));

    renderThrough (plugin, *input.source, input.channels, options.blockSize,
                   [&] (const auto& in, const auto& out)
                   {
                       stopIfInterrupted();

                       if (output != nullptr && ! output->write (out))
                           throw writeFailure (options.output.name(), output->getError());

                       if (summaries != nullptr)
                           summaries->add (in, out);
                   },
                   [&] (juce::int64 done) { progress.update (done); });

    plugin.releaseResources();
    return plugin.getPluginDescription().pluginFormatName;
}

juce::Image drawPlotOf (const Options& options, const juce::String& pluginLocation, const juce::String& format,
                        const Input& input, const SignalSummaries& summaries)
{
    const auto total = input.source->getTotalLength();
    const auto blocks = (total + options.blockSize - 1) / options.blockSize;

    PlotData data;
    data.title = "Tarvik: " + settingsText (options);
    data.subtitle = input.name + ", " + juce::String ((double) total / input.sampleRate, 2) + " s at "
                    + juce::String (input.sampleRate, 0) + " Hz in blocks of " + juce::String (options.blockSize)
                    + ", through " + shownName (pluginLocation) + " (" + format + ")";
    data.sampleRate = input.sampleRate;
    data.seconds = (double) total / input.sampleRate;
    data.inputWave = summaries.inputWave.getColumns();
    data.outputWave = summaries.outputWave.getColumns();
    data.inputSpectrum = summaries.inputSpectrum.getDecibels();
    data.outputSpectrum = summaries.outputSpectrum.getDecibels();

    // Switched off, the plug-in takes no warm-up steps.
    data.curve = TransferCurve::forControls (options.drive, options.level, options.effectOn,
                                             biasAfterBlocks (input.sampleRate, options.effectOn ? blocks : 0));
    data.warmCurve = TransferCurve::forControls (options.drive, options.level, options.effectOn,
                                                 biasAfterBlocks (input.sampleRate, std::numeric_limits<juce::int64>::max()));
    return drawPlot (data);
}

/** The input through each factory preset (from its preset file), one row each. */
juce::Image drawPresetSheetOf (const Options& options, const juce::String& pluginLocation, Input& input)
{
    std::vector<PlotData> rows;
    const auto total = input.source->getTotalLength();
    const auto blocks = (total + options.blockSize - 1) / options.blockSize;

    for (const auto& preset : tarvik::presets::factoryPresets())
    {
        auto presetOptions = options;
        presetOptions.quiet = true;
        presetOptions.preset = juce::String (preset.name.data(), preset.name.size());
        presetOptions.drive = preset.drive;
        presetOptions.tone = preset.tone;
        presetOptions.level = preset.level;
        presetOptions.effectOn = preset.effectOn;

        SignalSummaries summaries (total);
        renderInto (presetOptions, pluginLocation, input, nullptr, &summaries);

        PlotData row;
        row.title = settingsText (presetOptions);
        row.sampleRate = input.sampleRate;
        row.seconds = (double) total / input.sampleRate;
        row.outputWave = summaries.outputWave.getColumns();
        row.curve = TransferCurve::forControls (preset.drive, preset.level, preset.effectOn, biasAfterBlocks (input.sampleRate, blocks));
        row.warmCurve = TransferCurve::forControls (preset.drive, preset.level, preset.effectOn,
                                                    biasAfterBlocks (input.sampleRate, std::numeric_limits<juce::int64>::max()));
        rows.push_back (std::move (row));
    }

    return drawPresetSheet ("Tarvik's factory presets: " + input.name + " through " + shownName (pluginLocation), rows);
}

juce::String defaultPluginOrFail()
{
    const auto found = defaultPlugin (currentExecutable(), BuildTree::ofThisRenderer(), SearchPlaces::ofThisSystem());

    if (found.bundle == juce::File())
        throw Failure { found.error };

    return found.bundle.getFullPathName();
}

void run (const Options& options)
{
    auto input = openSource (options);
    const auto pluginLocation = options.plugin.isNotEmpty() ? options.plugin : defaultPluginOrFail();

    const auto target = targetOrFail (options.output);
    checkFreeSpace (target, input);
    WavOutput output (target, input.sampleRate, input.channels, input.source->getTotalLength());

    if (! output.isOpen())
        throw writeFailure (target.name, output.getError());

    std::unique_ptr<SignalSummaries> summaries;

    if (options.plot.isWanted())
        summaries = std::make_unique<SignalSummaries> (input.source->getTotalLength());

    const auto format = renderInto (options, pluginLocation, input, &output, summaries.get());

    // Every picture is drawn and on disk before the first file is moved into place, so that a
    // failure leaves all targets as they were.
    std::vector<std::pair<Target, std::unique_ptr<PendingFile>>> pictures;

    const auto addPicture = [&pictures] (const Destination& destination, const juce::Image& image, const char* what)
    {
        const auto png = encodePng (image);

        if (png.isEmpty())
            throw Failure { juce::String ("cannot draw ") + what };

        const auto pictureTarget = targetOrFail (destination);

        if (! pictures.emplace_back (pictureTarget, std::make_unique<PendingFile> (pictureTarget, png)).second->isWritten())
            throw writeFailure (pictureTarget.name, {});
    };

    if (summaries != nullptr)
        addPicture (options.plot, drawPlotOf (options, pluginLocation, format, input, *summaries), "the plot");

    if (options.presetSheet.isWanted())
        addPicture (options.presetSheet, drawPresetSheetOf (options, pluginLocation, input), "the preset sheet");

    if (options.snapshot.isWanted())
    {
        const auto chunk = makeStateChunk (options.drive, options.tone, options.level, options.effectOn);
        addPicture (options.snapshot, snapshotEditor (&chunk), "the plug-in's editor");
    }

    stopIfInterrupted();

    if (! output.commit())
        throw writeFailure (target.name, output.getError());

    // The files written are named for scripts; a stream is where the caller pointed it.
    if (! target.isStream())
        std::cout << target.name << "\n";

    for (auto& [pictureTarget, pending] : pictures)
    {
        if (! pending->commit())
            throw writeFailure (pictureTarget.name, pending->getError());

        if (! pictureTarget.isStream())
            std::cout << pictureTarget.name << "\n";
    }
}
} // namespace

/** What --version prints, in the form GNU programs use. */
constexpr auto versionText =
    "tarvik-render (Tarvik) " TARVIK_VERSION "\n"
    "Copyright (C) 2026 Quillfen.\n"
    "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>: free software, you may "
    "change and redistribute it; there is NO WARRANTY, to the extent permitted by law.\n";

int main (int argc, char** argv)
{
    // Answered before the other arguments are read, as GNU programs do, whatever else is given.
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "--version")
        {
            std::cout << versionText;
            return 0;
        }

    const auto parsed = parseArguments (juce::StringArray (argv + 1, argc - 1));

    if (! parsed.ok())
    {
        std::cerr << "tarvik-render: " << parsed.error << "\n";
        return 2;
    }

    if (parsed.options.help)
    {
        std::cout << usage();
        return 0;
    }

    if (parsed.options.listPresets)
    {
        for (const auto& preset : tarvik::presets::factoryPresets())
            std::cout << preset.name << "\n";

        return 0;
    }

    auto options = parsed.options;

    // The bar redraws itself with carriage returns: only for a person watching a terminal, and
    // never into output that a pipe or a file takes.
    if (! isatty (STDOUT_FILENO) || ! isatty (STDERR_FILENO))
        options.quiet = true;

    // Taken before the framework or a plug-in could print anything into the audio.
    if (options.output.standardOutput || options.plot.standardOutput || options.snapshot.standardOutput
        || options.presetSheet.standardOutput)
    {
        if (juce::String error; ! claimStandardOutput (error))
        {
            std::cerr << "tarvik-render: " << error << "\n";
            return 2;
        }
    }

    juce::ScopedJuceInitialiser_GUI framework;
    interruption::install();

    try
    {
        run (options);
    }
    catch (const Failure& failure)
    {
        std::cerr << "tarvik-render: " << failure.message << "\n";
        return failure.exitCode;
    }

    return 0;
}
