// SPDX-License-Identifier: GPL-3.0-or-later
// A console program that puts windows on an X display needs what a GUI application's start-up
// would have done: Xlib made thread-safe before its first call, and X errors survived. Xvfb
// runs no window manager, so the framework's window-manager requests fail with errors whose
// default handler ends the process.
#include "XlibForConsoleHost.h"

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Static initialisation runs before main, and so before the framework opens the display.
const bool xlibPrepared = []
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    return true;
}();

void collect (Display* display, Window window, std::vector<tarvik::test::xlib::WindowSize>& sizes)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0)
            sizes.push_back ({ attributes.width, attributes.height });

        collect (display, children[i], sizes);
    }

    if (children != nullptr)
        XFree (children);
}
} // namespace

namespace tarvik::test::xlib
{
std::vector<WindowSize> descendantSizes (unsigned long window)
{
    std::vector<WindowSize> sizes;

    // A connection of its own sees what the server has after every other client's requests
    // that were flushed before.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XSync (display, False);
        collect (display, (Window) window, sizes);
        XCloseDisplay (display);
    }

    return sizes;
}
} // namespace tarvik::test::xlib
