// SPDX-License-Identifier: GPL-3.0-or-later
#include "Render.h"

#include "HostState.h"
#include "PluginHosting.h"

namespace tarvik::render
{
juce::String prepareForRender (juce::AudioPluginInstance& plugin, int channels, double sampleRate, int blockSize,
                               const juce::MemoryBlock& chunk)
{
    // A plug-in that is stereo only (the LV2 declares fixed ports) takes mono as two equal
    // channels; its channels are processed independently, so either output is the mono result.
    if (! setMainChannels (plugin, channels) && ! (channels == 1 && setMainChannels (plugin, 2)))
        return plugin.getName() + " does not take " + juce::String (channels) + "-channel audio";

    // Non-realtime is set before prepareToPlay so the plug-in can prepare for offline processing.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    // After preparing: the LV2 host builds a new plug-in instance when it prepares and carries
    // over only what its state held.
    return host::setHostedChunk (plugin, chunk);
}

void renderThrough (juce::AudioPluginInstance& plugin, juce::PositionableAudioSource& input, int channels,
                    int blockSize, const BlockSink& sink, const ProgressCallback& progress)
{
    const auto total = input.getTotalLength();
    // The work buffer is as wide as the largest of the source, the plug-in's inputs and its
    // outputs, so processBlock always gets every channel the plug-in uses.
    const auto bufferChannels = juce::jmax (channels, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> in (channels, blockSize), out (bufferChannels, blockSize);
    juce::MidiBuffer midi;

    // Rewinds the source so every render starts from its first sample.
    input.setNextReadPosition (0);

    for (juce::int64 done = 0; done < total;)
    {
        const auto length = (int) juce::jmin ((juce::int64) blockSize, total - done);

        // Views over the buffers allocated once above, cut to this block's length, so no block
        // allocates; with 1000 samples and blocks of 512 the second block is 488 long.
        juce::AudioBuffer<float> inBlock (in.getArrayOfWritePointers(), channels, length);
        input.getNextAudioBlock (juce::AudioSourceChannelInfo (inBlock));

        juce::AudioBuffer<float> outBlock (out.getArrayOfWritePointers(), bufferChannels, length);
        // Mono is copied into every channel; otherwise channels beyond the source are zeroed, so
        // no stale samples from an earlier block reach the plug-in.
        for (int c = 0; c < bufferChannels; ++c)
            if (c < channels || channels == 1)
                outBlock.copyFrom (c, 0, inBlock, juce::jmin (c, channels - 1), 0, length);
            else
                outBlock.clear (c, 0, length);

        midi.clear();
        // Processing is in place: outBlock holds the plug-in's output afterwards.
        plugin.processBlock (outBlock, midi);

        // The sink sees only the first `channels` channels, so a mono render hands on the left
        // output of a stereo plug-in.
        juce::AudioBuffer<float> outMain (out.getArrayOfWritePointers(), channels, length);
        sink (inBlock, outMain);

        done += length;

        if (progress)
            progress (done);
    }
}

juce::AudioBuffer<float> renderBuffer (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The copy gives MemoryAudioSource the non-const buffer it takes, leaving the caller's input
    // untouched.
    juce::AudioBuffer<float> inputCopy (input);
    juce::MemoryAudioSource source (inputCopy, false);
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    int written = 0;

    renderThrough (plugin, source, input.getNumChannels(), blockSize,
                   [&] (const auto&, const auto& out)
                   {
                       // Each block lands at `written`, and the blocks add up to the source's
                       // length, so the output ends exactly full.
                       for (int c = 0; c < out.getNumChannels(); ++c)
                           output.copyFrom (c, written, out, c, 0, out.getNumSamples());

                       written += out.getNumSamples();
                   });
    return output;
}
} // namespace tarvik::render
