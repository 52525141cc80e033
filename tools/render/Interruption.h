// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::render::interruption
{
/** Takes over SIGINT and SIGTERM. With no temporary file registered a signal ends the program
    at once (nothing to clean up); with one, the first signal is only recorded, for the render
    to stop between blocks and remove its file, and a second removes the file and ends the
    program at once. */
void install();

/** The file to remove if the program has to end at once; an empty File clears it. Main thread. */
void setTemporaryFile (const juce::File&);

/** The signal received since install(), or 0. */
int pendingSignal() noexcept;
} // namespace tarvik::render::interruption
