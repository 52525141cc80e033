// SPDX-License-Identifier: GPL-3.0-or-later
#include "FactoryPresets.h"

#include <algorithm>

namespace tarvik::presets
{
const std::vector<FactoryPreset>& factoryPresets()
{
    // From a clean boost to a saturated lead, set by the control laws (README) and by measuring
    // the built-in riff through each: the levels put the driven settings within 2 dB of each
    // other in RMS (the lead the loudest), while the clean boost keeps the riff's dynamics, a
    // few dB above it.
    static const std::vector<FactoryPreset> table {
        //  name                 drive  tone   level  on
        { "Defaults",            0.50f, 0.50f, 0.50f, true },
        { "Clean Boost",         0.10f, 0.75f, 1.00f, true },
        { "Edge of Breakup",     0.30f, 0.60f, 0.95f, true },
        { "Warm Blues",          0.40f, 0.20f, 0.80f, true },
        { "Classic Overdrive",   0.55f, 0.45f, 0.50f, true },
        { "Crunch Rhythm",       0.65f, 0.55f, 0.42f, true },
        { "Singing Lead",        0.85f, 0.35f, 0.38f, true },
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
