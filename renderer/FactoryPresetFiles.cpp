// SPDX-License-Identifier: GPL-3.0-or-later
#include "FactoryPresetFiles.h"

#include "FactoryPresets.h"
#include "HostState.h"
#include "Lv2Presets.h"
#include "Vst3PresetFile.h"

#include <cstring>

namespace tarvik::render
{
namespace
{
// Tries the folders in their order and applies the first <name>.vstpreset that exists; once a file
// is found, later folders are not tried, even if the plug-in refuses it. Returns "" on success.
juce::String loadVst3Preset (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::Array<juce::File>& folders)
{
    const auto fileName = name + juce::String (presets::vst3PresetExtension.data());

    for (const auto& folder : folders)
    {
        const auto file = folder.getChildFile (fileName);

        if (! file.existsAsFile())
            continue;

        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes) || ! host::applyVst3Preset (plugin, bytes))
            return "the plug-in refused the preset file " + file.getFullPathName();

        return {};
    }

    // When no folder holds the file, the error line lists every folder searched, joined by commas.
    return "no preset file " + fileName + " in " + [&]
    {
        juce::StringArray paths;
        for (const auto& folder : folders)
            paths.add (folder.getFullPathName());
        return paths.joinIntoString (", ");
    }();
}

// Builds the preset's URI from the plug-in's identifier and the name, then looks it up in the
// bundle's presets.ttl. A missing or unreadable file reads as empty text, so it gives the
// not-found line.
juce::String loadLv2Preset (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::File& bundle)
{
    const auto file = bundle.getChildFile ("presets.ttl");
    const auto uri = host::lv2PresetUri (plugin.getPluginDescription().fileOrIdentifier, name);
    const auto bytes = host::lv2PresetPluginBytes (file.loadFileAsString(), uri);

    if (bytes.isEmpty())
        return "no preset <" + uri + "> in " + file.getFullPathName();

    // Whatever setHostedChunk returns is the error line; "" means it took.
    return host::setHostedChunk (plugin, bytes);
}
} // namespace

juce::Array<juce::File> vst3PresetDirectories (const juce::File& executable, const BuildTree& build, const SearchPlaces& places)
{
    const juce::String folder (presets::vst3PresetFolder.data(), presets::vst3PresetFolder.size());
    juce::Array<juce::File> folders;

    // The build tree's folder is added only when the executable lies inside that build directory,
    // and it then comes first.
    if (build.directory != juce::File() && executable.isAChildOf (build.directory))
        folders.add (build.directory.getChildFile ("presets/vst3"));

    folders.add (places.home.getChildFile (".vst3/presets").getChildFile (folder));
    folders.add (places.root.getChildFile ("usr/share/vst3/presets").getChildFile (folder));
    folders.add (places.root.getChildFile ("usr/local/share/vst3/presets").getChildFile (folder));
    return folders;
}

juce::String applyFactoryPreset (juce::AudioPluginInstance& plugin, const juce::String& name,
                                 const juce::Array<juce::File>& vst3Folders, const juce::File& lv2Bundle)
{
    // The name must be a factory preset, so that its settings are known to check the file against.
    const auto preset = presets::findFactoryPreset (name.toStdString());

    if (! preset)
        return "unknown preset '" + name + "'";

    const auto format = plugin.getPluginDescription().pluginFormatName;
    // Any format other than VST3 is taken as LV2.
    const auto error = format == "VST3" ? loadVst3Preset (plugin, name, vst3Folders)
                                        : loadLv2Preset (plugin, name, lv2Bundle);

    if (error.isNotEmpty())
        return error;

    const auto expected = host::makeStateChunk (preset->drive, preset->tone, preset->level, preset->effectOn);
    const auto reported = host::hostedPluginBytes (plugin);

    // The plug-in's reported state must begin with the bytes makeStateChunk gives for the preset's
    // values. Extra bytes after them pass, and a shorter report fails.
    if (reported.getSize() < expected.getSize() || std::memcmp (reported.getData(), expected.getData(), expected.getSize()) != 0)
        return "the preset file for " + name + " does not hold the preset's settings";

    return {};
}
} // namespace tarvik::render
