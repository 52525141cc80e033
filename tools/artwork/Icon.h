// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

namespace artwork
{

/** The sizes of the application icon, in pixels (square), as the desktop's icon theme holds them. */
inline constexpr int iconSizes[] = { 48, 256 };

/** `picture` scaled down to fit a `size` × `size` square, centred on a transparent ground. Each
    icon pixel is the area average of the picture pixels it covers, in linear light. */
Image renderIcon (const Image& picture, int size);

} // namespace artwork
