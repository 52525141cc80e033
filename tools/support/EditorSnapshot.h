// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tarvik::host
{
/** The plug-in's editor as it opens on a fresh processor, or on one restored from a state chunk
    first, drawn without a display; at the size it chooses itself unless one is given. It is the
    editor of the plug-in code this program is built with. */
juce::Image snapshotEditor (const juce::MemoryBlock* chunk = nullptr,
                            std::optional<juce::Rectangle<int>> size = std::nullopt);
} // namespace tarvik::host
