// tarvik-render: renders audio through a Tarvik plug-in binary (VST3 or LV2) hosted by the
// framework, as a host would, and draws what it did. See usage() in Options.cpp.
#include "Analysis.h"
#include "Files.h"
#include "HostState.h"
#include "Options.h"
#include "Plot.h"
#include "PluginHosting.h"
#include "Progress.h"
#include "Render.h"
#include "Riff.h"
#include "Snapshot.h"
#include "TransferCurve.h"

#include <iostream>

using namespace tarvik::render;

namespace
{
// The riff's sample rate when --rate is not given.
constexpr double defaultRiffRate = 48000.0;

struct Failure
{
    juce::String message;
    // Defaults to 1. A misused option gets 2, matching main's status for bad arguments.
    int exitCode = 1;
};

/** Where the audio comes from: an opened file, or the riff held in memory. */
struct Input
{
    // Kept here because the reader source made from it does not own it, so it must outlive
    // `source`.
    std::unique_ptr<juce::AudioFormatReader> reader;
    // The synthesised riff. The memory source refers to it without copying, so it must live as
    // long as `source`.
    juce::AudioBuffer<float> riff;
    std::unique_ptr<juce::PositionableAudioSource> source;
    double sampleRate = 0.0;
    int channels = 0;
    juce::String name;
};

Input openSource (const Options& options)
{
    Input input;

    // An unset input File means no file was given, so the riff is synthesised at --rate or 48 kHz.
    if (options.input == juce::File())
    {
        input.sampleRate = options.rate.value_or (defaultRiffRate);
        input.riff = synthesiseRiff (input.sampleRate);
        input.channels = input.riff.getNumChannels();
        input.source = std::make_unique<juce::MemoryAudioSource> (input.riff, false);
        input.name = "the built-in riff";
        return input;
    }

    auto opened = openInput (options.input);

    if (opened.reader == nullptr)
        throw Failure { opened.error };

    // --rate applies only to the riff. For example, --rate 44100 with a 48000 Hz file is refused
    // with status 2, while a matching rate is accepted.
    if (options.rate && *options.rate != opened.reader->sampleRate)
        throw Failure { "--rate sets the built-in riff's rate; " + options.input.getFileName() + " is at "
                            + juce::String (opened.reader->sampleRate) + " Hz and is rendered at that rate", 2 };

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
    // Resolved against the working directory. If nothing exists there, as with an LV2 URI, the
    // string is shown unchanged.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (pluginLocation);
    return file.exists() ? file.getFileName() : pluginLocation;
}

juce::String settingsText (const Options& options)
{
    // Drive 0.5, tone 0.25, level 1 and on gives "drive 0.50, tone 0.25, level 1.00, on".
    return "drive " + juce::String (options.drive, 2) + ", tone " + juce::String (options.tone, 2) + ", level "
           + juce::String (options.level, 2) + (options.effectOn ? ", on" : ", off");
}

// The steps run in this order: open the input, load and prepare the plug-in, open the output,
// render, unload, draw the pictures, write them to temporaries, commit the WAV, then commit each
// picture.
void run (const Options& options)
{
    auto input = openSource (options);
    const auto total = input.source->getTotalLength();
    const auto pluginLocation = options.plugin.isNotEmpty() ? options.plugin : defaultPluginLocation();
    const auto chunk = makeStateChunk (options.drive, options.tone, options.level, options.effectOn);

    PluginHost host;
    auto loaded = host.load (pluginLocation, input.sampleRate, options.blockSize);

    if (loaded.instance == nullptr)
        throw Failure { loaded.error };

    auto& plugin = *loaded.instance;

    if (const auto error = prepareForRender (plugin, input.channels, input.sampleRate, options.blockSize, chunk); error.isNotEmpty())
        throw Failure { error };

    WavOutput output (options.output, input.sampleRate, input.channels);

    if (! output.isOpen())
        throw Failure { "cannot write " + options.output.getFullPathName() };

    const auto wantPlot = options.plot != juce::File();
    constexpr int plotColumns = 1400;
    // Each envelope reduces the whole input length to 1400 plot columns.
    WaveformEnvelope inputWave (total, plotColumns), outputWave (total, plotColumns);
    SpectrumAverage inputSpectrum, outputSpectrum;
    bool written = true;

    {
        // The scope ends the progress bar before the plug-in is released and anything is printed.
        ProgressBar progress (total, input.sampleRate, ProgressBar::isWanted (total, input.sampleRate, options.quiet));

        renderThrough (plugin, *input.source, input.channels, options.blockSize,
                       [&] (const auto& in, const auto& out)
                       {
                           // write is called first, so every block still reaches the output. After
                           // any failure the flag stays false.
                           written = output.write (out) && written;

                           if (wantPlot)
                           {
                               inputWave.add (in);
                               outputWave.add (out);
                               inputSpectrum.add (in);
                               outputSpectrum.add (out);
                           }
                       },
                       [&] (juce::int64 done) { progress.update (done); });
    }

    plugin.releaseResources();
    // The format name is read before the instance is reset, because the plot's subtitle needs it
    // afterwards.
    const auto format = plugin.getPluginDescription().pluginFormatName;
    loaded.instance.reset();

    // Everything is drawn before anything is moved into place: a failure leaves all targets alone.
    juce::MemoryBlock plotPng, snapshotPng;

    if (wantPlot)
    {
        // This is a ceiling division: 1000 samples in blocks of 512 gives 2 blocks.
        const auto blocks = (total + options.blockSize - 1) / options.blockSize;
        PlotData data;
        data.title = "Tarvik: " + settingsText (options);
        data.subtitle = input.name + ", " + juce::String ((double) total / input.sampleRate, 2) + " s at "
                        + juce::String (input.sampleRate, 0) + " Hz in blocks of " + juce::String (options.blockSize)
                        + ", through " + shownName (pluginLocation) + " (" + format + ")";
        data.sampleRate = input.sampleRate;
        data.seconds = (double) total / input.sampleRate;
        data.inputWave = inputWave.getColumns();
        data.outputWave = outputWave.getColumns();
        data.inputSpectrum = inputSpectrum.getDecibels();
        data.outputSpectrum = outputSpectrum.getDecibels();
        // Off, the plug-in takes no warm-up steps.
        data.curve = TransferCurve::forControls (options.drive, options.level, options.effectOn,
                                                 biasAfterBlocks (input.sampleRate, options.effectOn ? blocks : 0));
        data.warmCurve = TransferCurve::forControls (options.drive, options.level, options.effectOn,
                                                     biasAfterBlocks (input.sampleRate, 1 << 30));

        // An empty PNG means drawing or encoding failed.
        if ((plotPng = encodePng (drawPlot (data))).isEmpty())
            throw Failure { "cannot draw the plot" };
    }

    if (options.snapshot != juce::File())
        if ((snapshotPng = encodePng (snapshotEditor (chunk))).isEmpty())
            throw Failure { "cannot draw the plug-in's editor" };

    // All content is on disk before the first file is moved into place.
    std::vector<std::pair<juce::File, std::unique_ptr<PendingFile>>> pictures;

    // Each requested picture is written to its temporary file now. Pictures with no target File
    // are skipped.
    for (const auto& [file, png] : { std::pair { options.plot, &plotPng }, std::pair { options.snapshot, &snapshotPng } })
        if (file != juce::File())
            if (! pictures.emplace_back (file, std::make_unique<PendingFile> (file, *png)).second->isWritten())
                throw Failure { "cannot write " + file.getFullPathName() };

    // The WAV is committed first and its path printed, then each picture is committed and printed
    // in turn.
    if (! written || ! output.commit())
        throw Failure { "cannot write " + options.output.getFullPathName() };

    std::cout << options.output.getFullPathName() << "\n";

    for (auto& [file, pending] : pictures)
    {
        if (! pending->commit())
            throw Failure { "cannot write " + file.getFullPathName() };

        std::cout << file.getFullPathName() << "\n";
    }
}

} // namespace

int main (int argc, char** argv)
{
    // Exit status is 2 for bad arguments, 0 after help, and otherwise the Failure's code or 0.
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

    // Help and argument errors are answered before the framework is initialised.
    juce::ScopedJuceInitialiser_GUI framework;

    try
    {
        run (parsed.options);
    }
    catch (const Failure& failure)
    {
        std::cerr << "tarvik-render: " << failure.message << "\n";
        return failure.exitCode;
    }

    return 0;
}
