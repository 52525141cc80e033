// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The settings file the framework's standalone keeps between runs, read and written with the
// same options its application uses, so the rig sees exactly the file the standalone does.
namespace tarvik::live
{
struct PedalSettings
{
    float drive = 0.5f, tone = 0.5f, level = 0.5f;
    bool effectOn = true;
};

struct StandaloneSettings
{
    juce::String deviceType;     // "JACK", "ALSA", ... ; empty when no audio setup is stored
    bool inputMuted = true;      // the framework's feedback guard
    std::optional<PedalSettings> pedal;
    int stateBytes = 0;          // the stored state's length; the standalone saves 16
};

/** $HOME/.config/Tarvik.settings: where the standalone keeps its settings. */
juce::File standaloneSettingsFile();

/** Writes a settings file as the standalone would after a run with this setup: the given
    device type (JACK at the given rate and period, "system" ports) and pedal, input unmuted.
    Extra zero bytes after the chunk (which the pedal ignores) show whether the standalone
    saved the pedal again: it writes the chunk alone. */
bool writeStandaloneSettings (const juce::String& deviceType, double sampleRate, int bufferSize,
                              const PedalSettings& pedal, int extraStateBytes = 0);

/** Reads the file back; nullopt when it is missing or not a settings file. */
std::optional<StandaloneSettings> readStandaloneSettings();

/** The 16-byte state chunk of the pedal. */
juce::MemoryBlock chunkFor (const PedalSettings& pedal);
} // namespace tarvik::live
