// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP as requests to quit. The handler only writes a byte to a pipe;
// the message thread reads it and quits the normal way. After the first such signal the
// three are back to their default action, so a second one (Ctrl-C again while the program
// is saving and closing its device) ends the process at once. A signal that was ignored when
// the program started (nohup, a background job of a script) stays ignored.
namespace tarvik::standalone::quitSignals
{
/** Installs the handler; the signals that arrive from now on wait in the pipe. Call before
    the framework starts, and again once it has (it installs a Ctrl-C handler of its own). */
void install();

/** From now on, onQuitRequest runs on the message thread for a signal (also for one that came
    before this call). Message thread. */
void listen (std::function<void()> onQuitRequest);

/** Stops running onQuitRequest; the handler stays, and a later signal still ends the process. */
void stopListening();
} // namespace tarvik::standalone::quitSignals
