// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

namespace artwork
{

constexpr int backgroundWidth = 581, backgroundHeight = 777;

/** Dark wooden floor boards running vertically, fully opaque. Stored at 16 bits per channel; the
    grain varies slowly down each board so that the "up" filter keeps even the low bytes cheap. */
Image renderBackground();

} // namespace artwork
