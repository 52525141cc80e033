// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: the module's editor in a window of ours, and a screenshot of it.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <vector>

struct EditorShot
{
    bool viewCreated = false, hwndSupported = false, attached = false, captured = false;
    int width = 0, height = 0;          // as the view reports its size
    std::vector<unsigned char> rgb;     // the window's client area, top row first
};

/** Creates the controller, connects it to the component, opens its editor view in a new window,
    lets it draw for two seconds and captures it; then closes it all again. */
EditorShot openEditorAndCapture (Steinberg::IPluginFactory& factory, Steinberg::Vst::IComponent& component,
                                 Steinberg::FIDString controllerId);

bool writePpm (const char* path, const EditorShot& shot);
