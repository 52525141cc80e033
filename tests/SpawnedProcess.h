// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace tarvik::test
{
/** A child process whose id the test knows, to signal it; stderr goes to a file, stdout to
    `outputFile` (opened for writing, not created: a pipe, say) or nowhere. */
class SpawnedProcess
{
public:
    SpawnedProcess (const juce::StringArray& command, const juce::File& errorFile, const juce::File& outputFile = {});
    ~SpawnedProcess();

    bool started() const noexcept { return pid > 0; }
    void signal (int);

    /** Waits for the end; the exit status, or 128 + the signal that ended it. */
    int wait();

private:
    pid_t pid = -1;
};
} // namespace tarvik::test
