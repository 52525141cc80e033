// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the snapshots an Ardour session saved after each preset load (preset-1, preset-2, ...)
// and checks that the plug-in state stored in each equals that preset's knob values.
//   tarvik-ardour-session-check VST3|LV2 SESSION_DIR LABEL...
// Prints one line per preset; exits 1 on any difference.
#include "FactoryPresets.h"
#include "HostState.h"
#include "Vst3PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
/** The first element named `name` anywhere below `parent`, and the element holding it. */
const juce::XmlElement* findPluginNode (const juce::XmlElement& parent, const juce::String& name, const juce::XmlElement** holder)
{
    for (const auto* child : parent.getChildIterator())
    {
        if (child->hasTagName (name))
        {
            if (holder != nullptr)
                *holder = &parent;
            return child;
        }

        if (const auto* found = findPluginNode (*child, name, holder))
            return found;
    }

    return nullptr;
}

/** The VST3 component state in a snapshot: Ardour keeps the plug-in's state in the same chunked
    form as a preset file (base64 in the processor's <chunk>), component state first. */
juce::MemoryBlock vst3Settings (const juce::XmlElement& session, juce::String& problem)
{
    const auto* chunk = findPluginNode (session, "vst3", nullptr);
    chunk = chunk != nullptr ? chunk->getChildByName ("chunk") : nullptr;

    if (chunk == nullptr)
        return problem = "no VST3 plug-in state in the snapshot", juce::MemoryBlock();

    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, chunk->getAllSubText().trim()))
        return problem = "the stored chunk is not base64", juce::MemoryBlock();

    const auto stored = bytes.getMemoryBlock();
    const auto layout = tarvik::host::readPresetFileLayout (stored);
    const auto* comp = layout ? layout->find ("Comp") : nullptr;
    if (comp == nullptr || comp->size < 16)
        return problem = "the stored chunk holds no component state", juce::MemoryBlock();

    return juce::MemoryBlock (stored.begin() + comp->offset, 16);
}

/** The LV2 state in a snapshot: Ardour writes it to plugins/ID/STATE-DIR/state.ttl, where the
    framework's client keeps the plug-in's bytes in one string property. */
juce::MemoryBlock lv2Settings (const juce::XmlElement& session, const juce::File& sessionDir, juce::String& problem)
{
    const juce::XmlElement* processor = nullptr;
    const auto* plugin = findPluginNode (session, "lv2", &processor);
    const auto stateDir = plugin != nullptr ? plugin->getStringAttribute ("state-dir") : juce::String();
    const auto insertId = processor != nullptr ? processor->getStringAttribute ("id") : juce::String();

    if (stateDir.isEmpty())
        return problem = "no LV2 plug-in state in the snapshot", juce::MemoryBlock();

    auto ttl = sessionDir.getChildFile ("plugins").getChildFile (insertId).getChildFile (stateDir).getChildFile ("state.ttl");
    if (! ttl.existsAsFile())
        for (const auto& found : sessionDir.getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl"))
            if (found.getParentDirectory().getFileName() == stateDir)
                ttl = found;

    const auto text = ttl.loadFileAsString();
    const auto property = text.fromFirstOccurrenceOf ("tarvik:StateString>", false, false).trimStart();
    if (! property.startsWithChar ('"'))
        return problem = "no state string in " + ttl.getFullPathName(), juce::MemoryBlock();

    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (property.substring (1).upToFirstOccurrenceOf ("\"", false, false)) || bytes.getSize() < 16)
        return problem = "the state string is not the plug-in's state", juce::MemoryBlock();

    bytes.setSize (16);
    return bytes;
}

juce::String describe (const juce::MemoryBlock& settings)
{
    if (settings.getSize() < 16)
        return "nothing";

    juce::MemoryInputStream in (settings, false);
    juce::StringArray values;
    for (int i = 0; i < 4; ++i)
        values.add (juce::String (in.readFloat(), 2));
    return "drive " + values[0] + ", tone " + values[1] + ", level " + values[2] + ", switch " + values[3];
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: tarvik-ardour-session-check VST3|LV2 SESSION_DIR LABEL...\n";
        return 2;
    }

    const juce::String format (argv[1]);
    const juce::File sessionDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    auto failures = 0;

    for (int i = 3; i < argc; ++i)
    {
        const juce::String label (argv[i]);
        const auto preset = tarvik::presets::findFactoryPreset (label.toStdString());
        const auto snapshot = sessionDir.getChildFile ("preset-" + juce::String (i - 2) + ".ardour");
        const auto session = juce::parseXML (snapshot);
        juce::String problem;
        juce::MemoryBlock stored;

        if (! preset)
            problem = "not a factory preset";
        else if (session == nullptr)
            problem = "no snapshot " + snapshot.getFullPathName();
        else
            stored = format == "VST3" ? vst3Settings (*session, problem) : lv2Settings (*session, sessionDir, problem);

        const auto expected = preset ? tarvik::host::makeStateChunk (preset->drive, preset->tone, preset->level, preset->effectOn)
                                     : juce::MemoryBlock();

        if (problem.isEmpty() && stored != expected)
            problem = "saved " + describe (stored) + ", the preset has " + describe (expected);

        std::cout << format << " \"" << label << "\": " << (problem.isEmpty() ? "saved as the preset has it (" + describe (stored) + ")" : "FAILED: " + problem) << "\n";
        failures += problem.isEmpty() ? 0 : 1;
    }

    return failures == 0 ? 0 : 1;
}
