// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-live-rig: the test side of the live checks. A JACK client pair that plays a known
// signal into the standalone's ports and records what comes back, the settings file the
// standalone keeps, and its window's close button. Driven by live-test.sh; every command prints
// one line of result and exits 0 on success (effect: 3 when a retake needs a fresh pedal).
#include "CloseWindow.h"
#include "JackRig.h"
#include "ReferenceMatch.h"
#include "StandaloneSettings.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace tarvik::live;

namespace
{
constexpr const char* pedalClient = "Tarvik";

/** A plucked-string-like test signal: decaying partials plus a little noise, different on the
    two channels so that a swap would show; never exactly zero, never -0. */
Channels testSignal (double sampleRate, double seconds)
{
    auto length = (size_t) (sampleRate * seconds);
    Channels signal (JackRig::numChannels, std::vector<float> (length));
    juce::Random noise (14);
    for (size_t c = 0; c < signal.size(); ++c)
        for (size_t i = 0; i < length; ++i)
        {
            auto t = (double) i / sampleRate;
            auto pluck = std::exp (-3.0 * std::fmod (t, 0.5));
            auto f = c == 0 ? 110.0 : 146.83;
            auto v = pluck * (0.4 * std::sin (2.0 * M_PI * f * t) + 0.15 * std::sin (2.0 * M_PI * 3.0 * f * t))
                     + 0.01 * (noise.nextDouble() - 0.5);
            signal[c][i] = v == 0.0 ? 1.0e-6f : (float) v;
        }
    return signal;
}

struct Options
{
    std::map<std::string, std::string> values;

    std::string get (const std::string& key, const std::string& fallback) const
    {
        auto it = values.find (key);
        return it == values.end() ? fallback : it->second;
    }
    float number (const std::string& key, float fallback) const
    {
        return std::stof (get (key, std::to_string (fallback)));
    }
    PedalSettings pedal() const
    {
        return { number ("--drive", 0.5f), number ("--tone", 0.5f), number ("--level", 0.5f),
                 get ("--switch", "on") == "on" };
    }
};

Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 2; i + 1 < argc; i += 2)
        options.values[argv[i]] = argv[i + 1];
    return options;
}

int fail (const std::string& message)
{
    std::cout << "FAIL: " << message << std::endl;
    return 1;
}

/** Opens the rig, waits for the pedal's ports and connects to them. */
bool connectRig (JackRig& rig, double seconds)
{
    std::string error;
    if (! rig.open (error))
        return fail (error), false;
    if (! rig.waitForPorts (pedalClient, seconds))
        return fail ("the pedal's JACK ports did not appear"), false;

    // The framework unmutes the input (as the settings ask) from its message loop, which runs
    // once the window is up; audio before that reaches the pedal as silence.
    if (! waitForWindow (pedalClient, seconds))
        return fail ("the pedal's window did not appear"), false;
    juce::Thread::sleep (500);
    if (! rig.connectTo (pedalClient, error))
        return fail (error), false;
    return true;
}

int ports (const Options& options)
{
    JackRig rig;
    std::string error;
    if (! rig.open (error))
        return fail (error);
    if (! rig.waitForPorts (pedalClient, options.number ("--wait", 20.0f)))
        return fail ("the pedal's JACK ports did not appear");

    std::cout << "ports:";
    for (auto& name : rig.portsOf (pedalClient))
        std::cout << ' ' << name;
    std::cout << " (server at " << rig.sampleRate() << " Hz, " << rig.bufferSize() << " frames)" << std::endl;

    // What the graph reports upstream of the pedal's inputs must reach its outputs unchanged,
    // and the other way round: the pedal declares no latency of its own. The server recomputes
    // latencies after the framework's own connections (the server's capture ports, whose
    // latency is not 0), so they settle a moment after start.
    long added = 0;
    for (int attempt = 0; attempt < 30; ++attempt, juce::Thread::sleep (100))
    {
        added = rig.latencyOf (std::string (pedalClient) + ":in_1", JackCaptureLatency) == 0 ? 1 : 0;
        for (int c = 1; c <= JackRig::numChannels; ++c)
        {
            auto in = std::string (pedalClient) + ":in_" + std::to_string (c);
            auto out = std::string (pedalClient) + ":out_" + std::to_string (c);
            added += std::labs ((long) rig.latencyOf (out, JackCaptureLatency) - (long) rig.latencyOf (in, JackCaptureLatency))
                     + std::labs ((long) rig.latencyOf (in, JackPlaybackLatency) - (long) rig.latencyOf (out, JackPlaybackLatency));
        }
        if (added == 0)
            break;
    }
    if (added != 0)
        return fail ("the pedal's ports report added latency in the graph, or are not connected to the server's");
    std::cout << "latency: the pedal adds 0 frames in the graph (capture latency at its outputs "
              << rig.latencyOf (std::string (pedalClient) + ":out_1", JackCaptureLatency) << " frames, as at its inputs)" << std::endl;
    return 0;
}

/** A take that saw an xrun proves nothing either way: a late client misses a cycle, and the
    pedal's output then lags or skips. The rig counts the xruns of every take and judges only
    xrun-free ones. Each take is noted by its xrun count. */
std::string describeTakes (const std::vector<std::string>& takes)
{
    std::string text;
    for (size_t i = 0; i < takes.size(); ++i)
        text += (i == 0 ? "" : ", ") + takes[i];
    return std::to_string (takes.size()) + (takes.size() == 1 ? " take" : " takes") + " (xruns per take: " + text + ")";
}

/** True when every recorded sample is exactly zero. The test signal never is, so a silent take
    through the footswitch means the pedal's input was still muted: the framework unmutes it from
    its message loop, which a starved machine runs late. */
bool silentOutput (const Recording& take)
{
    for (const auto& channel : take.output)
        for (auto sample : channel)
            if (sample != 0.0f)
                return false;
    return true;
}

constexpr int exitRetakeOnAFreshPedal = 3;

// Half a second of signal (one pluck, about 94 blocks at 256 frames): long enough that a slip or a
// wrong block count shows, short enough that a busy machine still gives an xrun-free take now and
// then (a 2 s take saw xruns in 5 takes out of 5 while other builds ran).
constexpr double takeSeconds = 0.5;

int bypass (const Options& options)
{
    JackRig rig;
    if (! connectRig (rig, options.number ("--wait", 20.0f)))
        return 1;

    // Bypass holds no state, so a take spoilt by an xrun is simply taken again.
    auto period = (int) rig.bufferSize();
    auto signal = testSignal (rig.sampleRate(), takeSeconds);
    auto maxTakes = (int) options.number ("--takes", 5.0f);
    std::vector<std::string> takes;
    int silentTakes = 0;

    while ((int) takes.size() < maxTakes)
    {
        auto take = rig.playAndRecord (signal, 3 * period + 37, 2 * period);
        if (take.cycleStarts.empty())
            return fail ("the server ran no cycles for the rig within a minute");
        takes.push_back (std::to_string (take.xruns));
        if (take.xruns > 0)
            continue;

        if (silentOutput (take))
        {
            takes.back() += " but silent";
            ++silentTakes;
            juce::Thread::sleep (500);
            continue;
        }

        auto result = compareBypass (take, period);
        if (! result.identical)
            return fail ("footswitch off: output differs from input from sample " + std::to_string (result.firstDifference)
                         + (result.delay ? ", equal at a delay of " + std::to_string (*result.delay) + " samples" : "")
                         + " in an xrun-free take; " + describeTakes (takes));

        std::cout << "bypass: " << take.cycleStarts.size() * (size_t) period << " samples x " << JackRig::numChannels
                  << " channels bit-exact, 0 samples of delay; " << describeTakes (takes) << std::endl;
        return 0;
    }
    if (silentTakes > 0)
        return fail ("footswitch off: no xrun-free take with sound within " + describeTakes (takes)
                     + "; the pedal's output stayed silent: its input muted, or it passes nothing");
    return fail ("footswitch off: no xrun-free take within " + describeTakes (takes)
                 + "; the machine is too busy to judge bit-exactness");
}

int effect (const Options& options)
{
    JackRig rig;
    if (! connectRig (rig, options.number ("--wait", 20.0f)))
        return 1;

    auto period = (int) rig.bufferSize();
    auto rate = (double) rig.sampleRate();
    auto take = rig.playAndRecord (testSignal (rate, takeSeconds), 3 * period + 37, 2 * period);
    if (take.cycleStarts.empty())
        return fail ("the server ran no cycles for the rig within a minute");

    // The reference replays the pedal's whole run from its preparation on. Before the take the
    // pedal hears only silence, so what an xrun there can change is how many blocks it processed,
    // and the search below tries every count: such a run is still judged. An xrun during the take
    // spoils it; and the reference starts from silence, so once the pedal has heard a take, a
    // second one on the same run cannot be judged: a spoilt take asks for a freshly started pedal.
    if (take.xruns > 0)
    {
        std::cout << "effect: the take saw " << take.xruns << " xruns (" << rig.xrunCount()
                  << " in the pedal's run); retake on a freshly started pedal" << std::endl;
        return exitRetakeOnAFreshPedal;
    }

    // The pedal has run since about when its ports appeared; search outwards from there. It
    // registers them before it is prepared, and under load the rig may see them late, so the
    // search goes down to 0 and as far up.
    auto estimate = (int) ((take.firstFrame - rig.portsSeenAt()) / (jack_nframes_t) period);
    auto radius = (int) options.number ("--radius", (float) estimate + 200.0f);
    auto match = findWarmUpBlocks (take, options.pedal(), rate, period, estimate, radius);

    if (match.blocksBefore < 0 && rig.xrunCount() > 0)
    {
        std::cout << "effect: no warm-up count matches after " << rig.xrunCount()
                  << " xruns before the take; retake on a freshly started pedal" << std::endl;
        return exitRetakeOnAFreshPedal;
    }
    if (match.blocksBefore < 0)
        return fail ("effect on: no warm-up count from 0 to " + std::to_string (estimate + radius)
                     + " matches bit for bit in an xrun-free take; closest " + std::to_string (match.closestBlocksBefore)
                     + " blocks, worst difference " + std::to_string (match.closestMaxDifference));

    std::cout << "effect: " << take.output.front().size() << " samples x " << JackRig::numChannels
              << " channels bit-exact against the in-process processor after " << match.blocksBefore
              << " blocks since preparation (estimate from the ports' appearance " << estimate << ", "
              << match.candidatesTried << " candidates tried; xrun-free take, " << rig.xrunCount()
              << " xruns before it)" << std::endl;
    return 0;
}

int stability (const Options& options)
{
    // "--pedal no" measures the server and the rig alone: the baseline the pedal adds to.
    JackRig rig;
    std::string error;
    if (options.get ("--pedal", "yes") == "no" ? ! rig.open (error) : ! connectRig (rig, options.number ("--wait", 20.0f)))
        return error.empty() ? 1 : fail (error);

    auto seconds = options.number ("--seconds", 60.0f);
    auto xruns = rig.playLooped (testSignal (rig.sampleRate(), 2.0), seconds);
    std::cout << "xruns: " << xruns << " in " << seconds << " s at " << rig.bufferSize() << " frames, "
              << rig.sampleRate() << " Hz" << std::endl;
    return 0;
}

int writeSettings (const Options& options)
{
    auto file = standaloneSettingsFile();
    if (! writeStandaloneSettings (options.get ("--device", "JACK"), options.number ("--rate", 48000.0f),
                                   (int) options.number ("--buffer", 256.0f), options.pedal(),
                                   (int) options.number ("--extra-state-bytes", 0.0f)))
        return fail ("cannot write " + file.getFullPathName().toStdString());
    std::cout << "settings written: " << file.getFullPathName() << std::endl;
    return 0;
}

int showSettings (const Options&)
{
    auto settings = readStandaloneSettings();
    if (! settings)
        return fail ("no readable settings file at " + standaloneSettingsFile().getFullPathName().toStdString());

    std::cout << "device=" << (settings->deviceType.isEmpty() ? "none" : settings->deviceType)
              << " inputMuted=" << settings->inputMuted;
    if (! settings->pedal)
        std::cout << " pedal=none";
    else
        std::cout << " drive=" << settings->pedal->drive << " tone=" << settings->pedal->tone
                  << " level=" << settings->pedal->level << " switch=" << (settings->pedal->effectOn ? "on" : "off")
                  << (settings->stateBytes != 16 ? " stateBytes=" + std::to_string (settings->stateBytes) : "");
    std::cout << std::endl;
    return 0;
}

int prepareDisplay (const Options&)
{
    if (! prepareDisplayWithoutWindowManager())
        return fail ("cannot open the display");
    std::cout << "display prepared" << std::endl;
    return 0;
}

int closeWindow (const Options& options)
{
    auto title = options.get ("--title", pedalClient);
    if (! requestWindowClose (title, options.number ("--wait", 20.0f)))
        return fail ("no window titled " + title);
    std::cout << "close requested: " << title << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::map<std::string, int (*) (const Options&)> commands {
        { "ports", ports }, { "bypass", bypass }, { "effect", effect }, { "stability", stability },
        { "write-settings", writeSettings }, { "show-settings", showSettings }, { "prepare-display", prepareDisplay },
        { "close-window", closeWindow }
    };

    auto command = argc > 1 ? commands.find (argv[1]) : commands.end();
    if (command == commands.end())
    {
        std::cerr << "usage: tarvik-live-rig ports|bypass|effect|stability|write-settings|show-settings|prepare-display|close-window"
                     " [--wait s] [--seconds s] [--device JACK] [--rate hz] [--buffer frames]"
                     " [--drive x --tone x --level x --switch on|off] [--extra-state-bytes n] [--radius blocks] [--takes n] [--title name] [--pedal no]\n"
                     "effect exits with 3 when its take saw an xrun: start the pedal afresh and ask again\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    return command->second (parse (argc, argv));
}
