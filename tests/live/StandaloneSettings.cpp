// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandaloneSettings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tarvik::live
{
namespace
{
// As the framework's standalone application sets them up.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tarvik";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    return options;
}

std::optional<PedalSettings> pedalFromChunk (const juce::MemoryBlock& chunk)
{
    // Fewer than 16 bytes cannot hold the four floats. Longer chunks are accepted, and bytes past
    // the first 16 are ignored.
    if (chunk.getSize() < 16)
        return std::nullopt;

    juce::MemoryInputStream in (chunk, false);
    PedalSettings pedal;
    // Reads the floats in the order chunkFor writes them: drive, tone, level, then the effect
    // flag.
    pedal.drive = in.readFloat();
    pedal.tone = in.readFloat();
    pedal.level = in.readFloat();
    // Any nonzero value turns the effect on, which matches chunkFor's 1.0f and 0.0f encoding.
    pedal.effectOn = in.readFloat() != 0.0f;
    return pedal;
}
} // namespace

juce::File standaloneSettingsFile() { return settingsOptions().getDefaultFile(); }

juce::MemoryBlock chunkFor (const PedalSettings& pedal)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    // Four 4-byte floats make the 16-byte chunk that pedalFromChunk expects.
    out.writeFloat (pedal.drive);
    out.writeFloat (pedal.tone);
    out.writeFloat (pedal.level);
    out.writeFloat (pedal.effectOn ? 1.0f : 0.0f);
    // Flushed so the block holds exactly the written bytes when it is returned.
    out.flush();
    return chunk;
}

bool writeStandaloneSettings (const juce::String& deviceType, double sampleRate, int bufferSize,
                              const PedalSettings& pedal, int extraStateBytes)
{
    // Deleted first because PropertiesFile loads any existing file, and keys left from an earlier
    // run would otherwise be saved again.
    standaloneSettingsFile().deleteFile();
    juce::PropertiesFile settings (settingsOptions());

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", deviceType);
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", bufferSize);
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", false);
    auto state = chunkFor (pedal);
    // Grows the chunk with zero-filled bytes. With extraStateBytes 4 the stored state is 20 bytes,
    // so a later read showing 16 means the chunk was rewritten.
    state.setSize (state.getSize() + (size_t) extraStateBytes, true);
    settings.setValue ("filterState", state.toBase64Encoding());
    return settings.save();
}

std::optional<StandaloneSettings> readStandaloneSettings()
{
    auto file = standaloneSettingsFile();
    if (! file.existsAsFile())
        return std::nullopt;

    auto options = settingsOptions();
    options.doNotSave = true;   // reading must leave the file exactly as the standalone wrote it
    juce::PropertiesFile settings (file, options);
    if (! settings.isValidFile())
        return std::nullopt;

    StandaloneSettings result;
    if (auto setup = settings.getXmlValue ("audioSetup"))
        result.deviceType = setup->getStringAttribute ("deviceType");
    // Reads as muted when the key is absent.
    result.inputMuted = settings.getBoolValue ("shouldMuteInput", true);

    juce::MemoryBlock chunk;
    // When filterState does not decode, stateBytes stays 0 and pedal stays empty. A decoded chunk
    // under 16 bytes still sets stateBytes but leaves pedal empty.
    if (chunk.fromBase64Encoding (settings.getValue ("filterState")))
    {
        result.pedal = pedalFromChunk (chunk);
        result.stateBytes = (int) chunk.getSize();
    }
    return result;
}
} // namespace tarvik::live
