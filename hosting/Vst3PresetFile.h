// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tarvik::host
{
/** The preset file (.vstpreset) a framework VST3 host instance writes of its current state:
    the header with the component's class ID, the component state ('Comp'), the controller
    state ('Cont') and the chunk list. Empty for an instance that is not a VST3. */
juce::MemoryBlock vst3PresetOf (juce::AudioPluginInstance&);

/** Loads a preset file into a framework VST3 host instance as a host loads one from its preset
    browser. False when the instance is not a VST3 or the file is refused. */
bool applyVst3Preset (juce::AudioPluginInstance&, const juce::MemoryBlock& presetFile);

/** The file with an 'Info' chunk (the preset's MetaInfo XML) added before its chunk list, which
    then lists it too. Empty if the file's chunk list cannot be read, or it has an 'Info' chunk. */
juce::MemoryBlock withMetaInfo (const juce::MemoryBlock& presetFile, const juce::String& xml);

/** The MetaInfo XML hosts read a preset's name and plug-in from. */
juce::String presetMetaInfo (const juce::String& presetName, const juce::String& pluginName,
                             const juce::String& pluginCategory);

/** One chunk of a preset file: its four-letter ID and where its bytes lie. */
struct PresetChunk
{
    juce::String id;
    juce::int64 offset = 0;
    juce::int64 size = 0;
};

/** A preset file's class ID (32 hex digits) and chunk list, if the file is well formed: the
    header, a list inside the file and every chunk inside the file. */
struct PresetFileLayout
{
    juce::String classId;
    juce::int64 listOffset = 0;
    std::vector<PresetChunk> chunks;

    const PresetChunk* find (const juce::String& id) const;
};

std::optional<PresetFileLayout> readPresetFileLayout (const juce::MemoryBlock& presetFile);
} // namespace tarvik::host
