// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tarvik::test
{
/** The bundle directory of the built VST3 (…/Tarvik.vst3). */
juce::File builtVst3Bundle();

/** Loads the built VST3 through the framework's hosting; fails the calling test on error. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate = 48000.0, int blockSize = 512);

/** The 16-byte chunk of four floats, little-endian. */
juce::MemoryBlock makeChunk (float drive, float tone, float level, float effectOn);
} // namespace tarvik::test
