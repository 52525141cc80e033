// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JackRig.h"
#include "StandaloneSettings.h"

#include <optional>
#include <string>

// Compares a recording through the live pedal with the processor linked into the rig.
namespace tarvik::live
{
/** The first sample where two recordings differ, if any; `delay` is the lag at which the output
    would equal the input, when one in ±2 periods does. */
struct BypassResult
{
    bool identical = false;
    long long firstDifference = -1;
    std::optional<int> delay;
};

BypassResult compareBypass (const Recording& take, int period);

struct WarmUpMatch
{
    int blocksBefore = -1;     // blocks the pedal processed before the first recorded cycle
    int candidatesTried = 0;
    float closestMaxDifference = 0.0f;   // when nothing matched: the best candidate's worst sample
    int closestBlocksBefore = -1;
};

/** Finds how many blocks of silence a freshly prepared processor must process before the
    recorded cycles for its output to equal the recording bit for bit. The warm-up advances
    once per block, so this is the pedal's block count since preparation. Candidates are tried
    outwards from `estimate`, up to `radius` away. */
WarmUpMatch findWarmUpBlocks (const Recording& take, const PedalSettings& pedal, double sampleRate,
                              int period, int estimate, int radius);
} // namespace tarvik::live
