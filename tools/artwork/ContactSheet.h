// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

#include <vector>

namespace artwork
{

struct Artwork
{
    std::vector<Image> knobFrames;  // indexed by frame; frames not shown may be empty
    Image pedalOff, pedalOn, background;
};

/** The frames shown on the contact sheet. */
inline constexpr int contactSheetFrames[] = { 0, 75, 150, 225, 300 };

/** The knob frames the assembled pedal shows. */
inline constexpr int assembledPedalFrames[] = { 95, 165, 230 };

/** The lit pedal with three knobs where the plug-in's panel draws them: the plug-in as a user
    first sees it. Needs the assembledPedalFrames. */
Image renderAssembledPedal (const Artwork&);

/** A review sheet on the background texture: the lit pedal with three knobs placed where the
    plug-in draws them, both pedal faces as they are, and a row of knob frames. */
Image renderContactSheet (const Artwork&);

} // namespace artwork
