// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

namespace artwork
{

constexpr int pedalWidth = 556, pedalHeight = 955;

enum class Lamp { dark, lit };

/** The pedal seen from the front, upright, on a transparent background; the two lamp states
    differ only around the lamp. */
Image renderPedalFace (Lamp);

} // namespace artwork
