// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tarvik::render
{
/** Readies a freshly loaded instance to render: main buses of `channels` channels (mono fed to
    both sides of a stereo-only plug-in), prepared for the rate and block size, settings applied
    as the state chunk. Returns an error line or an empty string. Message thread. */
juce::String prepareForRender (juce::AudioPluginInstance&, int channels, double sampleRate, int blockSize,
                               const juce::MemoryBlock& chunk);

/** Receives each block: what went into the plug-in and what came out. */
using BlockSink = std::function<void (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)>;
using ProgressCallback = std::function<void (juce::int64 samplesDone)>;

/** Runs the whole source through the prepared plug-in, `blockSize` samples at a time (the last
    block shorter), as a host would. The sink gets the source's channels of the output. */
void renderThrough (juce::AudioPluginInstance&, juce::PositionableAudioSource& input, int channels, int blockSize,
                    const BlockSink& sink, const ProgressCallback& progress = {});

/** Processes a whole buffer through the prepared plug-in in blocks; the convenience for tests. */
juce::AudioBuffer<float> renderBuffer (juce::AudioPluginInstance&, const juce::AudioBuffer<float>& input, int blockSize);
} // namespace tarvik::render
