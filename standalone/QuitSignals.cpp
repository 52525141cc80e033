// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tarvik::standalone::quitSignals
{
namespace
{
struct QuitSignal
{
    int number;
    // Ignored when the program started (nohup, or a background job of a script): stays
    // ignored, as shells and nohup expect. Written by the first install(), before any handler.
    bool inheritedIgnored;
};

QuitSignal quitSignalsHandled[] { { SIGTERM, false }, { SIGINT, false }, { SIGHUP, false } };

// Written once in the first install(), before any handler can run; read by the handler and the
// message thread. Both ends stay open until the process ends, so the handler never writes to a
// descriptor that has been reused.
int pipeEnds[2] { -1, -1 };
volatile sig_atomic_t signalled = 0;   // written by the handler, read by install()
bool listening = false;                // message thread only

void setAction (int number, void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (number, &action, nullptr);
}

// Only async-signal-safe calls: write(2) and sigaction(2).
void onSignal (int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = write (pipeEnds[1], &byte, 1);
    signalled = 1;
    for (auto& signal : quitSignalsHandled)
        if (! signal.inheritedIgnored)
            setAction (signal.number, SIG_DFL);
}
} // namespace

void install()
{
    if (pipeEnds[0] < 0)
    {
        if (pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        for (auto& signal : quitSignalsHandled)
        {
            struct sigaction current {};
            sigaction (signal.number, nullptr, &current);
            signal.inheritedIgnored = current.sa_handler == SIG_IGN;
        }
    }

    // Once a signal came, the next one must still end the process.
    if (signalled != 0)
        return;
    for (auto& signal : quitSignalsHandled)
        setAction (signal.number, signal.inheritedIgnored ? SIG_IGN : onSignal);
}

void listen (std::function<void()> onQuitRequest)
{
    if (pipeEnds[0] < 0)
        return;
    listening = true;
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [onQuitRequest] (int fd)
    {
        char bytes[16];
        while (read (fd, bytes, sizeof (bytes)) > 0) {}
        if (listening)
            onQuitRequest();
    });
}

void stopListening()
{
    if (! listening)
        return;
    listening = false;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
}
} // namespace tarvik::standalone::quitSignals
