// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Kept apart from the framework's headers: Xlib's macros clash with the framework's names.
namespace tarvik::live
{
/** Creates the window-manager atoms on a display that has no window manager (Xvfb). The
    framework only looks them up when it starts and takes no close request without them. */
bool prepareDisplayWithoutWindowManager();

/** Waits until a top-level window with this title exists. */
bool waitForWindow (const std::string& title, double seconds);

/** Asks the top-level window with this title to close, as a window manager's close button
    does (WM_DELETE_WINDOW); false when no such window appears within the time given. */
bool requestWindowClose (const std::string& title, double seconds);
} // namespace tarvik::live
