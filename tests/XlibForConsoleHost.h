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
} // namespace tarvik::test::xlib
