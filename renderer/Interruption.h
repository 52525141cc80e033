// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::render::interruption
{
/** Takes over SIGINT and SIGTERM. With no temporary file registered a signal ends the program
    at once (nothing to clean up: outputs written in place, such as pipes and devices, are left
    as far as they got); with one, the first signal is only recorded, for the render to stop
    between blocks and remove its files, and a second removes them and ends the program at once.
    SIGPIPE is ignored, so that a reader that goes away shows as a failed write. */
void install();

/** Registers a file to remove if the program has to end at once; a handful at most (the WAV
    and the pictures). Main thread. */
void addTemporaryFile (const juce::File&);

/** Forgets a file registered with addTemporaryFile. Main thread. */
void removeTemporaryFile (const juce::File&);

/** The signal received since install(), or 0. */
int pendingSignal() noexcept;
} // namespace tarvik::render::interruption
