// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostState.h"

namespace tarvik::host
{
namespace
{
// The framework's LV2 client keeps the plug-in's bytes as one string property whose key is the
// plug-in's URI followed by this.
constexpr auto lv2StateStringKey = ":StateString>";

/** Where the quoted value of the state string lies in an LV2 host state: {start, end} of the
    text between the quotes, or {-1, -1}. */
juce::Range<int> lv2StateStringValue (const juce::String& hostState)
{
    // Only the first occurrence of the key counts.
    const auto key = hostState.indexOf (lv2StateStringKey);

    if (key < 0)
        return { -1, -1 };

    // The value starts after the first quote that follows the key and runs to the next quote, so
    // for `<urn:x:StateString> "QUJD"` the range covers QUJD.
    const auto open = hostState.indexOfChar (key, '"');
    const auto close = open < 0 ? -1 : hostState.indexOfChar (open + 1, '"');

    if (open < 0 || close < 0)
        return { -1, -1 };

    // Both quotes are excluded; an empty string between them gives a range whose start equals its
    // end.
    return { open + 1, close };
}

// An exact comparison with the format name the framework reports, such as "VST3" or "LV2".
bool isFormat (const juce::AudioPluginInstance& plugin, const char* name)
{
    return plugin.getPluginDescription().pluginFormatName == name;
}
} // namespace

juce::MemoryBlock makeStateChunk (float drive, float tone, float level, bool effectOn)
{
    juce::MemoryBlock chunk;
    // false writes from the start of the block instead of appending; the flush sets the block to
    // the bytes written before it is returned.
    juce::MemoryOutputStream stream (chunk, false);

    for (const auto value : { drive, tone, level, effectOn ? 1.0f : 0.0f })
        stream.writeFloat (value);

    stream.flush();
    return chunk;
}

juce::MemoryBlock vst3HostStateForChunk (const juce::MemoryBlock& chunk)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock hostState;
    // copyXmlToBinary puts the framework's magic number and the text length in front of the XML.
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

juce::MemoryBlock vst3ComponentBytes (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;

    // Not XML, no IComponent child, or text that is not valid base64: each case returns an empty
    // block.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            if (! bytes.fromBase64Encoding (component->getAllSubText()))
                bytes.reset();

    return bytes;
}

// Only the text between the quotes changes; the key, the quotes and every other statement stay as
// they are.
juce::String lv2HostStateWithChunk (const juce::String& hostState, const juce::MemoryBlock& chunk)
{
    const auto value = lv2StateStringValue (hostState);

    // An empty result is what setHostedChunk reports as a state with no state string.
    if (value.getStart() < 0)
        return {};

    // The framework's base64 alphabet has no quote or backslash: nothing to escape.
    return hostState.replaceSection (value.getStart(), value.getLength(), chunk.toBase64Encoding());
}

juce::MemoryBlock lv2PluginBytes (const juce::String& hostState)
{
    juce::MemoryBlock bytes;
    const auto value = lv2StateStringValue (hostState);

    // No state string gives an empty block, and so does invalid base64, because the block is
    // reset.
    if (value.getStart() >= 0 && ! bytes.fromBase64Encoding (hostState.substring (value.getStart(), value.getEnd())))
        bytes.reset();

    return bytes;
}

// VST3 gets a host state built from scratch; LV2 gets its current state with only the string
// swapped, so its port values survive. Both paths then read the state back to check it.
juce::String setHostedChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    if (isFormat (plugin, "VST3"))
    {
        const auto hostState = vst3HostStateForChunk (chunk);
        plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }
    else if (isFormat (plugin, "LV2"))
    {
        // Read first, because the LV2 host state carries the ports that must stay.
        juce::MemoryBlock current;
        plugin.getStateInformation (current);
        const auto hostState = lv2HostStateWithChunk (current.toString(), chunk);

        if (hostState.isEmpty())
            return "the LV2 plug-in " + plugin.getName() + " keeps no state string for the settings";

        // The UTF-8 bytes without the terminating null.
        plugin.setStateInformation (hostState.toRawUTF8(), (int) hostState.getNumBytesAsUTF8());
    }
    else
    {
        return "cannot set the state of a " + plugin.getPluginDescription().pluginFormatName + " plug-in";
    }

    const auto reported = hostedPluginBytes (plugin);

    // A prefix check: the reported bytes may run past the chunk (a 16-byte chunk followed by the
    // framework's trailer), but their first chunk-size bytes must equal it.
    if (reported.getSize() < chunk.getSize() || std::memcmp (reported.getData(), chunk.getData(), chunk.getSize()) != 0)
        return "the plug-in " + plugin.getName() + " did not take the settings (is it Tarvik?)";

    return {};
}

// Formats other than VST3 and LV2 report an empty block.
juce::MemoryBlock hostedPluginBytes (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    if (isFormat (plugin, "VST3"))
        return vst3ComponentBytes (hostState);

    if (isFormat (plugin, "LV2"))
        return lv2PluginBytes (hostState.toString());

    return {};
}
} // namespace tarvik::host
