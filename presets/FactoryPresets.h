// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::presets
{
/** One factory setting: the three knobs as control values (0 to 1) and the footswitch. */
struct FactoryPreset
{
    std::string_view name;   // as hosts list it, and the preset file's name
    float drive;
    float tone;
    float level;
    bool effectOn;
};

/** The factory presets, in the order hosts should list them. Every format's preset files are
    generated from this one table at build time. */
const std::vector<FactoryPreset>& factoryPresets();

/** The preset of that exact name, if there is one. */
std::optional<FactoryPreset> findFactoryPreset (std::string_view name);

/** The names joined by ", ", for messages. */
std::string factoryPresetNames();

/** A name as a URI path segment or symbol: lower case ASCII letters and digits joined by '-'. */
std::string slugOf (std::string_view name);

// Where VST3 hosts look for the presets of Quillfen's Tarvik ($COMPANY/$PLUGIN-NAME).
inline constexpr std::string_view vst3PresetFolder = "Quillfen/Tarvik";
inline constexpr std::string_view vst3PresetExtension = ".vstpreset";
} // namespace tarvik::presets
