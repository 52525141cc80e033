// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Raster.h"

#include <string>

namespace artwork
{

/** A pixel box with both ends included, as the layout tables give them. */
struct Box
{
    int left, top, right, bottom;

    float width() const  { return (float) (right - left + 1); }
    float height() const { return (float) (bottom - top + 1); }
    float centreX() const { return 0.5f * (float) (left + right + 1); }
    float centreY() const { return 0.5f * (float) (top + bottom + 1); }
};

enum class Typeface { sansBold, serifBold };

enum class Fit
{
    fill,         // the ink spans the box exactly in both directions
    height        // the ink spans the box's height, keeps its proportions and is centred across
};

/** Coverage of `text` set in the typeface, placed so that its ink fits `box`, in a plane of the
    given size. The fonts are read from the Debian DejaVu files directly (not through fontconfig),
    unhinted, so that the lettering does not depend on the machine's font setup. */
Plane renderText (int width, int height, const std::string& text, Typeface, Box box, Fit);

} // namespace artwork
