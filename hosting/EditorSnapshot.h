// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tarvik::host
{
/** The plug-in's editor as it opens on a fresh processor, or on one restored from a state chunk
    first, drawn without a display; at the size it chooses itself unless one is given. It is the
    editor of the plug-in code this program is built with. A scale above 1 draws the same
    layout with that many pixels per point, as on a high-density screen. */
juce::Image snapshotEditor (const juce::MemoryBlock* chunk = nullptr,
                            std::optional<juce::Rectangle<int>> size = std::nullopt,
                            float scale = 1.0f);
} // namespace tarvik::host
