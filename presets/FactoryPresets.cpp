// SPDX-License-Identifier: GPL-3.0-or-later
#include "FactoryPresets.h"

#include <algorithm>

namespace tarvik::presets
{
const std::vector<FactoryPreset>& factoryPresets()
{
    // Knob values chosen by listening to the built-in riff and by its measured output (README):
    // from a clean boost to full saturation, the louder drives with a lower level so that
    // switching between them does not jump in loudness more than a few dB.
    static const std::vector<FactoryPreset> table {
        //  name                 drive  tone   level  on
        { "Defaults",            0.50f, 0.50f, 0.50f, true },
        { "Clean Boost",         0.10f, 0.75f, 1.00f, true },
        { "Edge of Breakup",     0.30f, 0.60f, 0.70f, true },
        { "Warm Blues",          0.40f, 0.20f, 0.65f, true },
        { "Classic Overdrive",   0.55f, 0.45f, 0.50f, true },
        { "Crunch Rhythm",       0.65f, 0.55f, 0.45f, true },
        { "Singing Lead",        0.85f, 0.35f, 0.45f, true },
    };
    return table;
}

std::optional<FactoryPreset> findFactoryPreset (std::string_view name)
{
    const auto& table = factoryPresets();
    const auto found = std::find_if (table.begin(), table.end(), [name] (const auto& p) { return p.name == name; });
    return found == table.end() ? std::nullopt : std::optional<FactoryPreset> (*found);
}

std::string factoryPresetNames()
{
    std::string names;

    for (const auto& preset : factoryPresets())
        names += (names.empty() ? "" : ", ") + std::string (preset.name);

    return names;
}

std::string slugOf (std::string_view name)
{
    std::string slug;

    for (const auto c : name)
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug += c;
        else if (c >= 'A' && c <= 'Z')
            slug += (char) (c - 'A' + 'a');
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }

    while (! slug.empty() && slug.back() == '-')
        slug.pop_back();

    return slug;
}
} // namespace tarvik::presets
