// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// Kept apart from the framework's headers: Xlib's macros clash with the framework's names.
namespace tarvik::test::xlib
{
struct WindowSize
{
    int width, height;
};

/** The sizes of a window's descendants, depth first, as the X server has them now. */
std::vector<WindowSize> descendantSizes (unsigned long window);

/** A press of the first pointer button at a screen point, a move by `dy` pixels in `steps`
    steps with the button held, and the release, as the X server gets them from a pointer. */
void dragPointer (int x, int y, int dy, int steps);

/** A press and release of the first pointer button at a screen point. */
void clickPointer (int x, int y);

/** The screen's pixels in a rectangle as 0xRRGGBB, row by row. */
std::vector<unsigned int> screenPixels (int x, int y, int width, int height);
} // namespace tarvik::test::xlib
