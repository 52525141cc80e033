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
// Written by the main thread only while `haveTemporary` is false; read by the handler only
// while it is true.
char temporaryPath[4096];
std::atomic<bool> haveTemporary { false };
volatile std::sig_atomic_t pending = 0; // written by the handler, read by the main thread

static_assert (std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void onSignal (int signal)
{
    // Only async-signal-safe calls here: unlink and _exit.
    if (! haveTemporary.load())
        _exit (128 + signal);

    if (pending != 0)
    {
        unlink (temporaryPath);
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
}

void setTemporaryFile (const juce::File& file)
{
    haveTemporary = false;
    const auto path = file.getFullPathName();

    if (path.isEmpty() || (size_t) path.getNumBytesAsUTF8() >= sizeof (temporaryPath))
        return;

    std::strcpy (temporaryPath, path.toRawUTF8());
    haveTemporary = true;
}

int pendingSignal() noexcept
{
    return pending;
}
} // namespace tarvik::render::interruption
