// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lv2Presets.h"

#include "FactoryPresets.h"
#include "HostState.h"

namespace tarvik::host
{
namespace
{
// Writes one Turtle block: "<s>\n\tp1 ;\n\tp2 .\n\n"; presetBlocks and lv2PresetPluginBytes look
// for exactly these separators and this ending.
juce::String statements (const juce::String& subject, const juce::StringArray& predicates)
{
    return "<" + subject + ">\n\t" + predicates.joinIntoString (" ;\n\t") + " .\n\n";
}

/** A port value as a Turtle decimal, so that hosts read it as a float (an integer literal reads
    as atom:Int). */
juce::String decimal (float value)
{
    const juce::String text (value);
    // A whole number such as "1" becomes "1.0"; text that already has a point or an exponent is
    // kept as it is.
    return text.containsAnyOf (".eE") ? text : text + ".0";
}

juce::String quoted (const juce::String& text)
{
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** Where each block of statements about a preset of this plug-in starts and ends. */
juce::Array<juce::Range<int>> presetBlocks (const juce::String& text, const juce::String& pluginUri)
{
    juce::Array<juce::Range<int>> blocks;
    // A prefix, so it matches every preset subject of this plug-in, such as "<uri:preset-clean>".
    const auto opening = "<" + pluginUri + ":preset";

    for (auto start = text.indexOf (opening); start >= 0; start = text.indexOf (start + 1, opening))
    {
        // Only a subject at the start of a line; a block ends with its " ." line and blank lines.
        if (start > 0 && text[start - 1] != '\n')
            continue;

        // The block ends after its first " .\n"; without one it runs to the end of the text, and
        // the blank lines that follow it are taken too, so removing the block leaves no gap.
        auto end = text.indexOf (start, " .\n");
        end = end < 0 ? text.length() : end + 3;

        while (end < text.length() && text[end] == '\n')
            ++end;

        blocks.add ({ start, end });
    }

    return blocks;
}
} // namespace

// Both the presets file and the manifest name each preset through this one function, so their
// subjects match.
juce::String lv2PresetUri (const juce::String& pluginUri, const juce::String& presetName)
{
    return pluginUri + ":preset-" + juce::String (presets::slugOf (presetName.toStdString()));
}

juce::String lv2PresetsTurtle (const juce::String& pluginUri, const std::vector<Lv2Preset>& presets)
{
    juce::String text = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    for (const auto& preset : presets)
    {
        juce::StringArray ports;

        // Value k goes with port k, in the order of lv2::knobPorts.
        for (size_t k = 0; k < lv2::knobPorts.size(); ++k)
            ports.add ("[\n\t\tlv2:symbol " + quoted (lv2::knobPorts[k].symbol) + " ;\n\t\tpset:value "
                       + decimal (preset.knobPortValues[k]) + "\n\t]");

        // The state key is the plug-in URI followed by ":StateString", the form lv2PluginBytes
        // searches for, so lv2PresetPluginBytes can read the bytes back.
        text << statements (lv2PresetUri (pluginUri, preset.name),
                            { "a pset:Preset",
                              "lv2:appliesTo <" + pluginUri + ">",
                              "rdfs:label " + quoted (preset.name),
                              "lv2:port " + ports.joinIntoString (" , "),
                              "state:state [\n\t\t<" + pluginUri + ":StateString> "
                                  + quoted (preset.pluginBytes.toBase64Encoding()) + "\n\t]" });
    }

    return text;
}

juce::String lv2ManifestWithPresets (const juce::String& manifest, const juce::String& pluginUri,
                                     const std::vector<Lv2Preset>& presets)
{
    auto text = manifest;
    const auto blocks = presetBlocks (manifest, pluginUri);

    // Removed back to front, so the ranges found earlier in the text still point at the right
    // places.
    for (int i = blocks.size(); --i >= 0;)
        text = text.replaceSection (blocks[i].getStart(), blocks[i].getLength(), {});

    // Running this again on its own output removes the blocks it added and writes them anew, after
    // exactly one blank line.
    text = text.trimEnd() + "\n\n";

    // The manifest gets only the type, the plug-in and a pointer to presets.ttl; the label, port
    // values and state are in that file.
    for (const auto& preset : presets)
        text << statements (lv2PresetUri (pluginUri, preset.name),
                            { "a pset:Preset", "lv2:appliesTo <" + pluginUri + ">", "rdfs:seeAlso <presets.ttl>" });

    return text;
}

juce::MemoryBlock lv2PresetPluginBytes (const juce::String& presetsTurtle, const juce::String& presetUri)
{
    // Matches the subject line exactly as statements writes it, newline included.
    const auto start = presetsTurtle.indexOf ("<" + presetUri + ">\n");

    if (start < 0)
        return {};

    // "\t] ." closes the state node, the last statement lv2PresetsTurtle writes, so the slice
    // holds the state string; an unknown URI gives an empty block.
    const auto end = presetsTurtle.indexOf (start, "\t] .\n");
    return lv2PluginBytes (presetsTurtle.substring (start, end < 0 ? presetsTurtle.length() : end));
}
} // namespace tarvik::host
