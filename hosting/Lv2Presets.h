// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Lv2Ports.h"

#include <juce_core/juce_core.h>

namespace tarvik::host
{
/** A named LV2 preset: the plug-in's bytes it restores, and the same settings as the knob
    ports' values (in the order of lv2::knobPorts), for hosts that apply only port values. */
struct Lv2Preset
{
    juce::String name;
    juce::MemoryBlock pluginBytes;
    std::array<float, lv2::knobPorts.size()> knobPortValues {};
};

/** The preset's URI: the plug-in's URI, the framework's separator and "preset-" with the name's slug. */
juce::String lv2PresetUri (const juce::String& pluginUri, const juce::String& presetName);

/** presets.ttl: each preset labelled, its knob port values, and its state the one property the
    framework's LV2 client stores and retrieves (the plug-in's bytes in the framework's base64
    form, as a string). */
juce::String lv2PresetsTurtle (const juce::String& pluginUri, const std::vector<Lv2Preset>& presets);

/** The bundle's manifest with every preset it declared removed (the framework's helper lists
    its program as a preset) and these presets declared, described in presets.ttl. */
juce::String lv2ManifestWithPresets (const juce::String& manifest, const juce::String& pluginUri,
                                     const std::vector<Lv2Preset>& presets);

/** The plug-in's bytes held by one preset of a presets.ttl; empty if it has none. */
juce::MemoryBlock lv2PresetPluginBytes (const juce::String& presetsTurtle, const juce::String& presetUri);
} // namespace tarvik::host
