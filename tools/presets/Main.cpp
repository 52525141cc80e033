// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-presets: writes the factory presets' files for each format, from the one table.
//
//   tarvik-presets vst3 <Tarvik.vst3> <folder>   one .vstpreset per preset, made by loading the
//                                                 built VST3 as a host does, setting each preset
//                                                 and saving the preset file the host would save
//   tarvik-presets lv2 <Tarvik.lv2>              presets.ttl in the bundle, and the presets
//                                                 declared in its manifest.ttl
#include "FactoryPresets.h"
#include "HostState.h"
#include "Lv2Presets.h"
#include "PluginProcessor.h"
#include "Vst3PresetFile.h"

#include <iostream>

using namespace tarvik;

namespace
{
// The LV2 plug-in URI from the build's plug-in settings, used when writing both the presets text
// and the manifest text.
constexpr auto pluginUri = JucePlugin_LV2URI;

struct Failure
{
    juce::String message;
};

// Builds the state chunk for the preset's four controls with the same helper the render tool uses
// for its command-line settings.
juce::MemoryBlock chunkOf (const presets::FactoryPreset& preset)
{
    return host::makeStateChunk (preset.drive, preset.tone, preset.level, preset.effectOn);
}

// Creates missing parent folders, then writes the whole content. Either step failing throws a
// Failure naming the file.
void writeFile (const juce::File& file, const void* data, size_t size)
{
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        throw Failure { "cannot write " + file.getFullPathName() };
}

// Scans the bundle and instantiates the first plug-in type found, at 48 kHz with 512-sample
// blocks. The framework's error text is added when instantiation fails.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
        throw Failure { "no VST3 plug-in in " + bundle.getFullPathName() };

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);

    if (instance == nullptr)
        throw Failure { "cannot load " + bundle.getFullPathName() + ": " + error };

    return instance;
}

// One instance serves every preset. Each preset is set in turn, read back as a .vstpreset, stamped
// with its name, the plug-in name and the category, and written to the folder. A failure stops at
// that preset and leaves the files already written.
void writeVst3Presets (const juce::File& bundle, const juce::File& folder)
{
    auto plugin = loadVst3 (bundle);
    const auto category = plugin->getPluginDescription().category;

    for (const auto& preset : presets::factoryPresets())
    {
        // Preset names are a data-plus-size view, so the String is built from both instead of
        // relying on a terminator.
        const juce::String name (preset.name.data(), preset.name.size());

        if (const auto error = host::setHostedChunk (*plugin, chunkOf (preset)); error.isNotEmpty())
            throw Failure { error };

        const auto file = host::withMetaInfo (host::vst3PresetOf (*plugin),
                                              host::presetMetaInfo (name, plugin->getName(), category));

        if (file.isEmpty())
            throw Failure { "the VST3 host made no preset file for " + name };

        writeFile (folder.getChildFile (name + juce::String (presets::vst3PresetExtension.data())),
                   file.getData(), file.getSize());
    }
}

void writeLv2Presets (const juce::File& bundle)
{
    // The framework's LV2 client stores exactly what the processor's state operation gives.
    std::vector<host::Lv2Preset> lv2Presets;

    for (const auto& preset : presets::factoryPresets())
    {
        // A fresh processor per preset means nothing carries over from the previous preset. The
        // chunk goes in through setStateInformation, and the processor's own getStateInformation
        // supplies the stored bytes.
        TarvikAudioProcessor processor;
        const auto chunk = chunkOf (preset);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        host::Lv2Preset lv2Preset { juce::String (preset.name.data(), preset.name.size()), {}, {} };
        processor.getStateInformation (lv2Preset.pluginBytes);
        // The four controls become the port values, with the on switch written as 1 or 0.
        lv2Preset.knobPortValues = { processor.drive.load(), processor.tone.load(), processor.level.load(),
                                     processor.effectOn.load() ? 1.0f : 0.0f };
        lv2Presets.push_back (std::move (lv2Preset));
    }

    // All presets are computed before the manifest is checked. Only if it exists are the files
    // written: presets.ttl first, then manifest.ttl rewritten to declare the presets.
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
        throw Failure { "no manifest.ttl in " + bundle.getFullPathName() };

    const auto presetsText = host::lv2PresetsTurtle (pluginUri, lv2Presets);
    const auto manifestText = host::lv2ManifestWithPresets (manifest.loadFileAsString(), pluginUri, lv2Presets);
    writeFile (bundle.getChildFile ("presets.ttl"), presetsText.toRawUTF8(), presetsText.getNumBytesAsUTF8());
    writeFile (manifest, manifestText.toRawUTF8(), manifestText.getNumBytesAsUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    // With no arguments, arguments[0] is an empty string, so the check below prints the usage
    // message.
    const juce::StringArray arguments (argv + 1, argc - 1);
    const auto kind = arguments[0];

    // The vst3 kind needs a bundle and a folder, while lv2 needs only a bundle. Any other shape
    // prints usage and exits with status 2.
    if (! ((kind == "vst3" && arguments.size() == 3) || (kind == "lv2" && arguments.size() == 2)))
    {
        std::cerr << "usage: tarvik-presets vst3 <Tarvik.vst3> <folder> | lv2 <Tarvik.lv2>\n";
        return 2;
    }

    // Initialises the framework for the whole run, before any plug-in or processor is created.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    try
    {
        if (kind == "vst3")
            writeVst3Presets (cwd.getChildFile (arguments[1]), cwd.getChildFile (arguments[2]));
        else
            writeLv2Presets (cwd.getChildFile (arguments[1]));
    }
    catch (const Failure& failure)
    {
        std::cerr << "tarvik-presets: " << failure.message << "\n";
        return 1;
    }

    return 0;
}
