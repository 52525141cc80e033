// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tarvik::standalone
{
/** The X display the framework will connect to: $DISPLAY, or ":0.0" when it is unset. */
std::string displayName();

/** Whether that display can be opened, tried as the framework does (libX11 opened at run
    time). The framework itself crashes later on when it cannot. */
bool canOpenDisplay();
} // namespace tarvik::standalone
