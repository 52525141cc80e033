// SPDX-License-Identifier: GPL-3.0-or-later
#include "CloseWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace tarvik::live
{
namespace
{
// Depth-first search from `window` for the first window whose WM_NAME equals `title` exactly, byte
// for byte; a window is checked before its children, so a matching parent wins over a matching
// child. Returns 0 when nothing in the subtree matches.
Window findNamed (Display* display, Window window, const std::string& title)
{
    // The framework stores the title as UTF8_STRING, which XFetchName does not return.
    XTextProperty name {};
    // XGetWMName returns non-zero on success, but the property can still be absent or empty, hence
    // the null check.
    if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
    {
        // Compares all nitems bytes rather than stopping at a NUL, so a title that only starts
        // with `title` does not match.
        bool found = title == std::string (reinterpret_cast<const char*> (name.value), name.nitems);
        XFree (name.value);
        if (found)
            return window;
    }

    // `found` holds the subtree result; the loop below stops at the first child that yields a
    // non-zero window.
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished since its parent was listed makes XQueryTree fail; its subtree then
    // counts as no match.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findNamed (display, children[i], title);
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

// False only when no display opens. Passing False for only_if_exists makes the server create any
// atom that is missing. XSync waits until the server has handled those requests before the
// connection closes.
bool prepareDisplayWithoutWindowManager()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom (display, name, False);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

namespace
{
/** The window with this title once it appears within the time given, else 0. */
Window awaitWindow (Display* display, const std::string& title, double seconds)
{
    // A search always runs at least once, even for zero or negative seconds, because it comes
    // before the deadline test in the loop condition.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    Window window = 0;
    while ((window = findNamed (display, DefaultRootWindow (display), title)) == 0
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    return window;
}
} // namespace

// Opens and closes its own display connection; a display that cannot be opened reads as no window.
bool waitForWindow (const std::string& title, double seconds)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    auto window = awaitWindow (display, title, seconds);
    XCloseDisplay (display);
    return window != 0;
}

bool requestWindowClose (const std::string& title, double seconds)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    auto window = awaitWindow (display, title, seconds);
    if (window != 0)
    {
        // Zero-initialised, so every field not set below is 0.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        // A WM_PROTOCOLS message whose first long is WM_DELETE_WINDOW is the ICCCM close request;
        // format 32 makes the data read as longs.
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        // Flushes the event before the connection closes. True means only that a matching window
        // was found and the request sent, not that the window closed.
        XSync (display, False);
    }

    XCloseDisplay (display);
    return window != 0;
}
} // namespace tarvik::live
