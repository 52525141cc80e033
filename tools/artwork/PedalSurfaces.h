// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

namespace artwork
{

/** The materials of the pedal face. Each takes a sample point (x, y) in pixel space, the pixel
    (px, py) it falls in (for per-pixel grain) and its signed distance to the part's outline, and
    returns the lit colour of that part in linear light. */
namespace surfaces
{
    Vec3 body (float x, float y, int px, int py, float distance);
    Vec3 panel (float x, float y, int px, int py, float distance);
    Vec3 readoutWindow (float x, float y, int windowIndex, float distance);
    Vec3 lampHousing (float x, float y, bool lit);
    Vec3 namePlate (float x, float y, int px, int py, float distance);
    Vec3 screwHead (float dx, float dy);
    Vec3 footswitchPad (float x, float y, int px, int py, float distance);

    const Vec3 captionInk { 0.56f, 0.56f, 0.55f };
    const Vec3 nameInk { 0.10f, 0.10f, 0.105f };
    const Vec3 vendorInk { 0.018f, 0.085f, 0.40f };

    /** Light the lit lamp adds to pixel (px, py); zero outside the glow ellipse. */
    Vec3 lampGlow (int px, int py);
}

} // namespace artwork
