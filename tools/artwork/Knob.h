// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

namespace artwork
{

constexpr int knobFrameSize = 253;
constexpr int knobFrameCount = 301;

/** Frame i: the knob seen from above, its pointer turned (i - 150) degrees clockwise from
    straight up, on a transparent square with a soft shadow. */
Image renderKnobFrame (int frame);

} // namespace artwork
