// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginSearch.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarvik::render
{
/** The folders VST3 hosts read Tarvik's presets from, in their order: ~/.vst3/presets/Quillfen/
    Tarvik, then /usr/share/vst3/presets/… and /usr/local/share/vst3/presets/…; a renderer in its
    build tree reads the presets built with it first. */
juce::Array<juce::File> vst3PresetDirectories (const juce::File& executable, const BuildTree&, const SearchPlaces&);

/** Applies a factory preset to a loaded instance through the file a host reads it from: the
    first <name>.vstpreset in the VST3 preset folders, or the presets.ttl of the LV2 bundle. Then
    checks that the plug-in reports the preset's settings. Returns an error line or "". */
juce::String applyFactoryPreset (juce::AudioPluginInstance&, const juce::String& name,
                                 const juce::Array<juce::File>& vst3Folders, const juce::File& lv2Bundle);
} // namespace tarvik::render
