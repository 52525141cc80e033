// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: opens the module's editor in a window of ours, as a host does, and takes a
// screenshot of it (a binary PPM) once it has drawn.
#include "EditorWindow.h"

#include <windows.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdio>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
void pumpMessages (DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    // The signed difference keeps the wait correct when GetTickCount wraps past its 32-bit
    // maximum.
    while ((LONG) (end - GetTickCount()) > 0)
    {
        MSG message;
        // Drains every queued message for this thread, then sleeps 10 ms, so the editor's timers
        // and paint messages run during the wait.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (10);
    }
}

/** The window's client area as the screen shows it (the editor draws into a child window of
    its own, which a copy of our window's DC would leave out). */
bool captureClientArea (HWND window, int width, int height, std::vector<unsigned char>& rgb)
{
    POINT origin { 0, 0 };
    // The client area's top-left corner in screen coordinates is where the screen copy starts.
    ClientToScreen (window, &origin);

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel with BI_RGB, each pixel is stored as blue, green, red and an unused
    // byte.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;

    if (ok)
    {
        HGDIOBJ previous = SelectObject (memory, bitmap);
        // Copies from the screen DC, so it captures whatever is visible at that spot, including
        // the editor's child window.
        ok = BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
        // Makes sure the blit has finished before the DIB's bits are read directly.
        GdiFlush();
        rgb.resize ((size_t) width * (size_t) height * 3);
        const auto* bgrx = static_cast<const unsigned char*> (bits);
        for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        {
            // Reorders B, G, R, X into R, G, B: pixel i at bytes 4i to 4i+3 becomes bytes 3i to
            // 3i+2.
            rgb[i * 3] = bgrx[i * 4 + 2];
            rgb[i * 3 + 1] = bgrx[i * 4 + 1];
            rgb[i * 3 + 2] = bgrx[i * 4];
        }
        // The previous object is selected back before the bitmap is deleted, since GDI does not
        // delete a bitmap still selected into a DC.
        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return ok;
}

// Connects the two objects to each other in both directions when both expose IConnectionPoint, so
// component and controller can exchange messages. The references queryInterface added are released
// either way.
void connect (FUnknown* a, FUnknown* b)
{
    IConnectionPoint* first = nullptr;
    IConnectionPoint* second = nullptr;
    a->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&first));
    b->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&second));
    if (first != nullptr && second != nullptr)
    {
        first->connect (second);
        second->connect (first);
    }
    if (first != nullptr)
        first->release();
    if (second != nullptr)
        second->release();
}
} // namespace

EditorShot openEditorAndCapture (IPluginFactory& factory, IComponent& component, FIDString controllerId)
{
    EditorShot shot;
    void* object = nullptr;
    // A missing controller or a failed initialize returns a shot with every flag false.
    factory.createInstance (controllerId, IEditController::iid, &object);
    auto* controller = static_cast<IEditController*> (object);
    if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
        return shot;

    connect (&component, controller);
    if (IPlugView* view = controller->createView (ViewType::kEditor))
    {
        shot.viewCreated = true;
        shot.hwndSupported = view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue;
        ViewRect size;
        view->getSize (&size);
        shot.width = size.getWidth();
        shot.height = size.getHeight();

        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"TarvikProbeWindow";
        RegisterClassW (&windowClass);
        RECT frame { 0, 0, shot.width, shot.height };
        // Enlarges the rectangle by the frame and title bar, so the client area comes out exactly
        // width by height, as captureClientArea assumes.
        AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
        // WS_CLIPCHILDREN keeps our window's own painting off the editor's child window.
        HWND window = CreateWindowW (L"TarvikProbeWindow", L"Tarvik", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                     0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                     windowClass.hInstance, nullptr);

        shot.attached = window != nullptr && view->attached (window, kPlatformTypeHWND) == kResultOk;
        if (shot.attached)
        {
            // Two seconds of message pumping let the editor open and paint before the capture.
            pumpMessages (2000);
            shot.captured = captureClientArea (window, shot.width, shot.height, shot.rgb);
            // removed is called while the window still exists and before the view is released.
            view->removed();
        }

        view->release();
        if (window != nullptr)
            DestroyWindow (window);
        // A short pump after destroying the window processes the messages that destruction queued.
        pumpMessages (100);
    }

    // terminate pairs with the initialize above and comes before the last release.
    controller->terminate();
    controller->release();
    return shot;
}

bool writePpm (const char* path, const EditorShot& shot)
{
    FILE* file = std::fopen (path, "wb");
    if (file == nullptr)
        return false;
    // Binary PPM header: magic P6, width and height, maximum value 255, then rgb's raw bytes.
    std::fprintf (file, "P6\n%d %d\n255\n", shot.width, shot.height);
    const bool ok = std::fwrite (shot.rgb.data(), 1, shot.rgb.size(), file) == shot.rgb.size();
    // Succeeds only if both the write and the close succeed.
    return std::fclose (file) == 0 && ok;
}
