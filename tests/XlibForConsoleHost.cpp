// SPDX-License-Identifier: GPL-3.0-or-later
// A console program that puts windows on an X display needs what a GUI application's start-up
// would have done: Xlib made thread-safe before its first call, and X errors survived. Xvfb
// runs no window manager, so the framework's window-manager requests fail with errors whose
// default handler ends the process.
#include "XlibForConsoleHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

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

namespace
{
/** Runs `action` on a connection of its own, then waits until the server has handled it. */
template <typename Action>
void withDisplay (Action&& action)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        action (display);
        XSync (display, False);
        XCloseDisplay (display);
    }
}

void pause() { std::this_thread::sleep_for (std::chrono::milliseconds (20)); }
} // namespace

namespace tarvik::test::xlib
{
void dragPointer (int x, int y, int dy, int steps)
{
    withDisplay ([&] (Display* display)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        pause();
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        pause();

        for (int step = 1; step <= steps; ++step)
        {
            XTestFakeMotionEvent (display, -1, x, y + dy * step / steps, CurrentTime);
            XSync (display, False);
            pause();
        }

        XTestFakeButtonEvent (display, 1, False, CurrentTime);
    });
}

void clickPointer (int x, int y)
{
    dragPointer (x, y, 0, 0);
}

std::vector<unsigned int> screenPixels (int x, int y, int width, int height)
{
    std::vector<unsigned int> pixels;

    withDisplay ([&] (Display* display)
    {
        XSync (display, False);
        if (auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
        {
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    pixels.push_back ((unsigned int) XGetPixel (image, column, row) & 0xffffffu);

            XDestroyImage (image);
        }
    });

    return pixels;
}
} // namespace tarvik::test::xlib
