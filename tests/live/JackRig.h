// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

// The test side of the JACK graph: a player client feeding the pedal's inputs and a recorder
// client taking its outputs. Two clients rather than one keep the graph free of a loop, so the
// server runs player → pedal → recorder within one cycle and any delay the pedal adds shows.
namespace tarvik::live
{
using Channels = std::vector<std::vector<float>>;

/** What went through the pedal, from the first recorded cycle on. */
struct Recording
{
    Channels input;                  // what the player fed the pedal
    Channels output;                 // what the pedal gave back in the same cycles
    std::vector<int> cycleStarts;    // offset of every cycle in the two, contiguous
    jack_nframes_t firstFrame = 0;   // server frame time of the first recorded cycle
    int xruns = 0;                   // xruns the server reported while recording (or just after)
};

class JackRig
{
public:
    static constexpr int numChannels = 2;

    JackRig() = default;
    ~JackRig();

    /** Opens and activates both clients on the running server ($JACK_DEFAULT_SERVER). */
    bool open (std::string& error);

    /** Waits until the client has its ports in_1, in_2, out_1, out_2; notes the frame time. */
    bool waitForPorts (const std::string& client, double seconds);
    std::vector<std::string> portsOf (const std::string& client) const;

    /** The latency the graph reports for a port, in frames (the range's maximum). */
    jack_nframes_t latencyOf (const std::string& port, jack_latency_callback_mode_t mode) const;

    /** Player → client's inputs, client's outputs → recorder; other sources of the client's
        inputs (the server's capture ports the framework connects) are disconnected. */
    bool connectTo (const std::string& client, std::string& error);

    /** Plays `signal` from `leadFrames` after the first recorded cycle and records until
        `tailFrames` after its end. */
    Recording playAndRecord (const Channels& signal, int leadFrames, int tailFrames);

    /** Plays `signal` over and over for the given time, for load; returns the xruns seen. */
    int playLooped (const Channels& signal, double seconds);

    int xrunCount() const noexcept { return xruns.load(); }
    jack_nframes_t sampleRate() const;
    jack_nframes_t bufferSize() const;
    /** Server frame time when the waited-for ports were first seen. */
    jack_nframes_t portsSeenAt() const noexcept { return portsSeen; }

private:
    static int playerProcess (jack_nframes_t frames, void* rig);
    static int recorderProcess (jack_nframes_t frames, void* rig);
    static int onXrun (void* rig);

    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* playerOuts[numChannels] {};
    jack_port_t* recorderIns[numChannels] {};
    jack_nframes_t portsSeen = 0;

    // Written by the main thread between takes, read by the process callbacks.
    const Channels* signal = nullptr;
    bool loop = false;
    int leadFrames = 0;
    Channels recorded;
    std::vector<int> cycleOffsets;

    // Main thread arms; the recorder's process callback starts, fills and finishes a take.
    std::atomic<bool> armed { false };
    std::atomic<bool> started { false };
    std::atomic<bool> finished { false };
    std::atomic<long long> signalStart { -1 };   // frame time of the signal's first sample
    std::atomic<int> cycles { 0 };
    jack_nframes_t firstFrame = 0;               // recorder callback only, until finished
    std::atomic<int> xruns { 0 };
};
} // namespace tarvik::live
