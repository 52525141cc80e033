// SPDX-License-Identifier: GPL-3.0-or-later
#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tarvik::render::interruption
{
namespace
{
/** One registered file. `path` is written by the main thread only while `used` is false and
    read by the handler only while it is true. */
struct Slot
{
    char path[4096];
    std::atomic<bool> used { false };
};

Slot slots[4]; // the WAV and the three pictures
volatile std::sig_atomic_t pending = 0; // written by the handler, read by the main thread

static_assert (std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free atomics");

bool anyRegistered() noexcept
{
    for (auto& slot : slots)
        if (slot.used.load())
            return true;

    return false;
}

extern "C" void onSignal (int signal)
{
    // Only async-signal-safe calls here: unlink and _exit.
    if (! anyRegistered())
        _exit (128 + signal);

    if (pending != 0)
    {
        for (auto& slot : slots)
            if (slot.used.load())
                unlink (slot.path);

        _exit (128 + signal);
    }

    pending = signal;
}
} // namespace

void install()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);

    // Past a file size limit a write fails with EFBIG, which the render reports like a full
    // disk; the default action would end it without removing its temporary file.
    signal (SIGXFSZ, SIG_IGN);
    // A pipe's reader that leaves early: the write fails with EPIPE and the render says so.
    signal (SIGPIPE, SIG_IGN);
}

void addTemporaryFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || (size_t) path.getNumBytesAsUTF8() >= sizeof (Slot::path))
        return;

    for (auto& slot : slots)
    {
        if (! slot.used.load())
        {
            std::strcpy (slot.path, path.toRawUTF8());
            slot.used = true;
            return;
        }
    }

    jassertfalse; // more temporary files than outputs
}

void removeTemporaryFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    for (auto& slot : slots)
        if (slot.used.load() && path == slot.path)
        {
            slot.used = false;
            return;
        }
}

int pendingSignal() noexcept
{
    return pending;
}
} // namespace tarvik::render::interruption
