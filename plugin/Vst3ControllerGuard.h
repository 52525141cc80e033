// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow" // the SDK's own headers
#include <pluginterfaces/base/funknown.h>
#pragma GCC diagnostic pop

namespace tarvik::vst3
{
/** The framework's edit controller as hosts get it. Every call goes through to the framework's
    controller, which hosts cannot tell apart, except one thing: while the host is inside
    `setComponentState` or `setState`, the controller does not call the host's component handler
    back. The framework's controller always asks for a restart (parameter values changed) from
    inside `setComponentState`; a host that holds a lock across that call and takes it again in
    `restartComponent` would wait on itself. Such a restart is dropped when no parameter's value
    changed across the call, and otherwise reaches the host later from the message thread, as
    does anything else the controller asks of the handler during the call.

    Takes over the reference to `frameworkController`; returns an object with one reference, or
    null (with that reference released) if it is not an edit controller. VST3 module only. */
Steinberg::FUnknown* guardController (Steinberg::FUnknown* frameworkController);
} // namespace tarvik::vst3
