// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHosting.h"

#include <gtest/gtest.h>

namespace tarvik::test
{
// Climbs three levels from the binary path the build defines: from the shared object, through the
// architecture folder and Contents, up to the bundle.
juce::File builtVst3Bundle()
{
    // …/Tarvik.vst3/Contents/x86_64-linux/Tarvik.so
    return juce::File (TARVIK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Only the first description found in the bundle is instantiated; on failure the test is marked
// failed but keeps running, and the caller gets null.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, builtVst3Bundle().getFullPathName());

    if (descriptions.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << builtVst3Bundle().getFullPathName();
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "loading failed: " << error;

    return instance;
}

// writeFloat writes each value little-endian, in the order the processor saves them; flush puts
// the bytes into the block before it is returned.
juce::MemoryBlock makeChunk (float drive, float tone, float level, float effectOn)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream stream (chunk, false);
    stream.writeFloat (drive);
    stream.writeFloat (tone);
    stream.writeFloat (level);
    stream.writeFloat (effectOn);
    stream.flush();
    return chunk;
}
} // namespace tarvik::test
