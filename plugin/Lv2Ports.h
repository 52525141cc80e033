// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

/** The LV2's ports, by index. The framework's client owns the first nine (stereo audio, its
    event ports, latency, free-wheeling and the host bypass); the knob ports after them are
    handled by our entry point (plugin/Lv2Entry.cpp) and described by cmake/Lv2Description.cmake. */
namespace tarvik::lv2
{
enum Port : uint32_t
{
    audioIn1,
    audioIn2,
    audioOut1,
    audioOut2,
    eventsIn,
    eventsOut,
    latency,
    freeWheeling,
    enabled,
    drivePort,
    tonePort,
    levelPort,
    footswitchPort,
    portCount
};

constexpr uint32_t frameworkPortCount = drivePort;
constexpr uint32_t audioPortCount = eventsIn;

/** The knob ports in port order: the three knobs (0 to 1, default 0.5) and the footswitch
    (Off or On, default On). */
struct KnobPort
{
    uint32_t index;
    const char* symbol;
    const char* name;
    float defaultValue;
    bool isSwitch;   // Off (0) or On (1)
};

constexpr std::array<KnobPort, 4> knobPorts { { { drivePort, "drive", "Drive", 0.5f, false },
                                                { tonePort, "tone", "Tone", 0.5f, false },
                                                { levelPort, "level", "Level", 0.5f, false },
                                                { footswitchPort, "footswitch", "Footswitch", 1.0f, true } } };

/** The longest block the framework's client is prepared for, and what it is prepared for when
    the host names no maximum. Longer host blocks are run in pieces. */
constexpr int64_t largestPreparedBlock = 32768;
constexpr int64_t defaultPreparedBlock = 8192;
} // namespace tarvik::lv2
