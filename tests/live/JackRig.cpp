// SPDX-License-Identifier: GPL-3.0-or-later
#include "JackRig.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace tarvik::live
{
namespace
{
constexpr const char* playerName = "tarvik-rig-player";
constexpr const char* recorderName = "tarvik-rig-recorder";

// Builds "client:kind_N" with N counted from 1; for example, ("Tarvik", "in", 0) gives
// "Tarvik:in_1".
std::string portName (const std::string& client, const char* kind, int channel)
{
    return client + ":" + kind + "_" + std::to_string (channel + 1);
}

void sleepMs (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }
} // namespace

// Either client may be null after a failed open. Each client is deactivated before it is closed,
// so its callbacks have stopped before the rig's fields go away.
JackRig::~JackRig()
{
    for (auto* client : { player, recorder })
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
}

// On any failure, whatever was opened or registered stays for the destructor to release. `status`
// is overwritten by the second open.
bool JackRig::open (std::string& error)
{
    jack_status_t status {};
    player = jack_client_open (playerName, JackNoStartServer, &status);
    recorder = jack_client_open (recorderName, JackNoStartServer, &status);
    if (player == nullptr || recorder == nullptr)
    {
        error = "cannot reach the JACK server (status " + std::to_string ((int) status) + ")";
        return false;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto out = "out_" + std::to_string (c + 1);
        auto in = "in_" + std::to_string (c + 1);
        playerOuts[c] = jack_port_register (player, out.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        recorderIns[c] = jack_port_register (recorder, in.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (playerOuts[c] == nullptr || recorderIns[c] == nullptr)
        {
            error = "cannot register the rig's ports";
            return false;
        }
    }

    // The xrun callback goes on the recorder only, so each server xrun is counted once.
    jack_set_process_callback (player, playerProcess, this);
    jack_set_process_callback (recorder, recorderProcess, this);
    jack_set_xrun_callback (recorder, onXrun, this);

    if (jack_activate (player) != 0 || jack_activate (recorder) != 0)
    {
        error = "cannot activate the rig's clients";
        return false;
    }
    return true;
}

jack_nframes_t JackRig::sampleRate() const { return jack_get_sample_rate (recorder); }
jack_nframes_t JackRig::bufferSize() const { return jack_get_buffer_size (recorder); }

std::vector<std::string> JackRig::portsOf (const std::string& client) const
{
    std::vector<std::string> names;
    // The pattern is a regular expression anchored at the start and ending in a colon, so it
    // matches only ports of a client with exactly this name. The name itself is not escaped.
    auto pattern = "^" + client + ":";
    if (auto** ports = jack_get_ports (recorder, pattern.c_str(), nullptr, 0))
    {
        for (auto** p = ports; *p != nullptr; ++p)
            names.emplace_back (*p);
        jack_free (ports);
    }
    return names;
}

jack_nframes_t JackRig::latencyOf (const std::string& port, jack_latency_callback_mode_t mode) const
{
    jack_latency_range_t range {};
    // An unknown port leaves the range zeroed, so its latency reads as 0.
    if (auto* p = jack_port_by_name (recorder, port.c_str()))
        jack_port_get_latency_range (p, mode, &range);
    return range.max;
}

// Polls every 10 ms until all four ports exist. `portsSeen` is updated only on success.
bool JackRig::waitForPorts (const std::string& client, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    while (std::chrono::steady_clock::now() < deadline)
    {
        bool all = true;
        for (int c = 0; c < numChannels; ++c)
            for (auto* kind : { "in", "out" })
                all = all && jack_port_by_name (recorder, portName (client, kind, c).c_str()) != nullptr;

        if (all)
        {
            // `effect` uses this frame time to estimate how many blocks the pedal ran before the
            // take.
            portsSeen = jack_frame_time (recorder);
            return true;
        }
        sleepMs (10);
    }
    return false;
}

bool JackRig::connectTo (const std::string& client, std::string& error)
{
    // The framework restarts its callback, re-preparing the pedal, whenever the set of its
    // connected ports changes. The rig's cables go in before the old ones come out, so every
    // port stays connected and the pedal runs on undisturbed, as a player would patch it live.
    for (int c = 0; c < numChannels; ++c)
    {
        auto pedalIn = portName (client, "in", c);
        auto pedalOut = portName (client, "out", c);
        if (jack_connect (player, jack_port_name (playerOuts[c]), pedalIn.c_str()) != 0
            || jack_connect (recorder, pedalOut.c_str(), jack_port_name (recorderIns[c])) != 0)
        {
            error = "cannot connect the rig to " + client;
            return false;
        }
    }

    // Second pass: only the rig's player port for each channel stays connected to the pedal's
    // input; every other source is cut.
    for (int c = 0; c < numChannels; ++c)
    {
        auto pedalIn = portName (client, "in", c);
        auto* port = jack_port_by_name (player, pedalIn.c_str());
        if (auto** sources = port != nullptr ? jack_port_get_all_connections (player, port) : nullptr)
        {
            for (auto** s = sources; *s != nullptr; ++s)
                if (std::strcmp (*s, jack_port_name (playerOuts[c])) != 0)
                    jack_disconnect (player, *s, pedalIn.c_str());
            jack_free (sources);
        }
    }

    // A new connection takes effect from a later cycle; records start after it has.
    sleepMs (100);
    return true;
}

// Example: a 24000-frame signal, lead 805, tail 512 and 256-frame buffers give length
// 24000+805+512+1024 = 26341 frames and 26341/256+1 = 103 cycle slots.
Recording JackRig::playAndRecord (const Channels& toPlay, int lead, int tail)
{
    auto length = (int) toPlay.front().size() + lead + tail + 4 * (int) bufferSize();
    // Zero-filled, so a cycle the recorder missed leaves silence at its offset instead of shifting
    // later samples.
    recorded.assign (numChannels, std::vector<float> ((size_t) length, 0.0f));
    cycleOffsets.assign ((size_t) length / bufferSize() + 1, 0);
    signal = &toPlay;
    loop = false;
    leadFrames = lead;
    cycles = 0;
    auto xrunsBefore = xruns.load();
    started = false;
    finished = false;
    // `armed` is set last, so the recorder callback sees every field written above once it
    // observes it.
    armed = true;

    // A stalled server would otherwise keep the rig waiting for ever.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! finished && std::chrono::steady_clock::now() < deadline)
        sleepMs (20);
    armed = false;
    // Stops the player; it outputs silence until the next take sets a start.
    signalStart = -1;
    // An empty Recording, checked by callers through `cycleStarts.empty()`, means a stalled server
    // or a take that recorded no cycle.
    if (! finished || cycles == 0)
        return {};

    // The server reports an xrun through the client's notification thread, which a busy machine
    // may run well after the cycle it concerns: give a late report time to arrive.
    sleepMs (500);
    Recording take;
    take.firstFrame = firstFrame;
    take.xruns = xruns.load() - xrunsBefore;
    take.cycleStarts.assign (cycleOffsets.begin(), cycleOffsets.begin() + cycles.load());
    // End of the last recorded cycle. With capacity 26341, the last cycle that fits starts at
    // 25856, giving used = 26112.
    auto used = (size_t) (take.cycleStarts.back() + (int) bufferSize());
    take.output = recorded;
    take.input.assign (numChannels, std::vector<float> (used, 0.0f));
    for (int c = 0; c < numChannels; ++c)
    {
        take.output[(size_t) c].resize (used);
        // Rebuilds what the pedal was fed: the player started `lead` frames after `firstFrame`, so
        // take sample i is `toPlay[i - lead]`, and zero before that and past the signal's end.
        for (size_t i = (size_t) lead; i < used && i - (size_t) lead < toPlay[(size_t) c].size(); ++i)
            take.input[(size_t) c][i] = toPlay[(size_t) c][i - (size_t) lead];
    }
    return take;
}

int JackRig::playLooped (const Channels& toPlay, double seconds)
{
    signal = &toPlay;
    loop = true;
    // Starts one buffer after the player's current frame time, so the start lies in a cycle not
    // yet processed. The call blocks for `seconds`.
    signalStart = (long long) jack_frame_time (player) + (long long) bufferSize();
    auto before = xruns.load();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    signalStart = -1;
    return xruns.load() - before;
}

int JackRig::playerProcess (jack_nframes_t frames, void* arg)
{
    auto& rig = *static_cast<JackRig*> (arg);
    // Frame time at the start of this cycle. Output sample k plays `signal[now + k - start]`; for
    // example, start 1000 and now 1024 give index 24 at k = 0.
    auto now = (long long) jack_last_frame_time (rig.player);
    auto start = rig.signalStart.load();

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (rig.playerOuts[c], frames));
        // Cleared first, so the ports carry silence whenever nothing is scheduled.
        std::memset (out, 0, frames * sizeof (float));
        if (start < 0 || rig.signal == nullptr)
            continue;

        const auto& samples = (*rig.signal)[(size_t) c];
        auto length = (long long) samples.size();
        for (jack_nframes_t k = 0; k < frames; ++k)
        {
            auto i = now + (long long) k - start;
            // Looping wraps the index; with 96000 samples, index 96010 plays sample 10.
            if (rig.loop && i >= 0)
                i %= length;
            if (i >= 0 && i < length)
                out[k] = samples[(size_t) i];
        }
    }
    return 0;
}

int JackRig::recorderProcess (jack_nframes_t frames, void* arg)
{
    auto& rig = *static_cast<JackRig*> (arg);
    if (! rig.armed || rig.finished)
        return 0;

    auto now = jack_last_frame_time (rig.recorder);
    // The first armed cycle fixes `firstFrame` and schedules the signal `leadFrames` later. The
    // player has already run this cycle, so it picks the start up from a later one.
    if (! rig.started)
    {
        rig.firstFrame = now;
        rig.signalStart = (long long) now + rig.leadFrames;
        rig.started = true;
    }

    // The offset comes from frame time, not from a cycle count, so a skipped cycle leaves a gap.
    auto offset = (size_t) (now - rig.firstFrame);
    auto capacity = rig.recorded.front().size();
    auto index = (size_t) rig.cycles.load();
    // The take ends at the first cycle that would overflow either buffer; that cycle is not
    // recorded.
    if (offset + frames > capacity || index >= rig.cycleOffsets.size())
    {
        rig.finished = true;
        return 0;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* in = static_cast<const float*> (jack_port_get_buffer (rig.recorderIns[c], frames));
        std::memcpy (rig.recorded[(size_t) c].data() + offset, in, frames * sizeof (float));
    }
    rig.cycleOffsets[index] = (int) offset;
    // Published after its offset is stored, so the main thread never reads an unwritten entry.
    rig.cycles = (int) index + 1;
    return 0;
}

int JackRig::onXrun (void* arg)
{
    // Runs on the client's notification thread, hence the atomic counter.
    ++static_cast<JackRig*> (arg)->xruns;
    return 0;
}
} // namespace tarvik::live
