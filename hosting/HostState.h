// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarvik::host
{
/** The plug-in's 16-byte state chunk: drive, tone, level and the switch (1 or 0), each a
    little-endian float. */
juce::MemoryBlock makeStateChunk (float drive, float tone, float level, bool effectOn);

/** The state a framework VST3 host instance takes: "VC2!", a length, and XML holding the
    component's bytes in the framework's base64 form. Given the plug-in's bare chunk (no
    framework trailer), the component hands it to the processor whole and leaves Bypass alone. */
juce::MemoryBlock vst3HostStateForChunk (const juce::MemoryBlock& chunk);

/** The component's bytes inside a framework VST3 host state: the plug-in's chunk, then the
    framework's trailer. Empty if the state is not of that form. */
juce::MemoryBlock vst3ComponentBytes (const juce::MemoryBlock& hostState);

/** A framework LV2 host state (an LV2 preset in Turtle) with the plug-in's state string replaced
    by the chunk; the port values in it (Bypass among them) stay. Empty if it has no such string. */
juce::String lv2HostStateWithChunk (const juce::String& hostState, const juce::MemoryBlock& chunk);

/** The plug-in's own bytes held in a framework LV2 host state; empty if there are none. */
juce::MemoryBlock lv2PluginBytes (const juce::String& hostState);

/** Hands the chunk to a hosted VST3 or LV2 instance through its host state and checks that the
    plug-in now reports it. Returns an error line, or an empty string on success. */
juce::String setHostedChunk (juce::AudioPluginInstance&, const juce::MemoryBlock& chunk);

/** The plug-in's own state bytes (its chunk first) as the hosted instance reports them. */
juce::MemoryBlock hostedPluginBytes (juce::AudioPluginInstance&);
} // namespace tarvik::host
