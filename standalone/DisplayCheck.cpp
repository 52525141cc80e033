// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayCheck.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tarvik::standalone
{
std::string displayName()
{
    const char* name = std::getenv ("DISPLAY");
    // An empty DISPLAY counts as unset.
    return name != nullptr && *name != 0 ? name : ":0.0";
}

bool canOpenDisplay()
{
    // The same library names the framework tries; nothing links libX11.
    juce::DynamicLibrary x11;
    // The versioned name comes first, then the unversioned development link.
    if (! x11.open ("libX11.so.6") && ! x11.open ("libX11.so"))
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));
    // A library lacking either symbol counts as no display.
    if (openDisplay == nullptr || closeDisplay == nullptr)
        return false;

    // The connection is closed straight away: this only probes, and the framework opens its own.
    auto* display = openDisplay (displayName().c_str());
    if (display == nullptr)
        return false;
    closeDisplay (display);
    return true;
}
} // namespace tarvik::standalone
