// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceMatch.h"

#include "PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace tarvik::live
{
namespace
{
// Compares stored bit patterns rather than values. So 0.0f and -0.0f count as different, and a NaN
// matches a NaN with the same bits, which == would not allow.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// True when output sample i equals input sample i - lag on every channel, wherever both indexes
// fall inside the take. A positive lag means the output trails the input: with lag 3, output[3] is
// compared with input[0], and the first three output samples go unchecked.
bool outputEqualsInputAtLag (const Recording& take, int lag)
{
    // The length comes from the first output channel, and every input channel is indexed up to
    // that length.
    auto length = (long long) take.output.front().size();
    for (size_t c = 0; c < take.output.size(); ++c)
        for (long long i = std::max (0LL, (long long) lag); i < length && i - lag < length; ++i)
            if (! sameBits (take.output[c][(size_t) i], take.input[c][(size_t) (i - lag)]))
                return false;
    return true;
}

/** Runs the recording's input through a processor prepared as the standalone prepares it,
    after `blocksBefore` silent blocks; returns the worst difference from the recorded output
    (0 when bit-exact), stopping at the first block that differs unless asked for the worst. */
float runReference (const Recording& take, const PedalSettings& pedal, double sampleRate, int period,
                    int blocksBefore, bool stopAtFirstDifference)
{
    // A fresh processor for each call, so no state carries over from one candidate to the next.
    TarvikAudioProcessor processor;
    // Loads the pedal's state chunk before prepareToPlay, so the settings are in place when
    // processing starts.
    auto chunk = chunkFor (pedal);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    processor.setPlayConfigDetails (JackRig::numChannels, JackRig::numChannels, sampleRate, period);
    processor.prepareToPlay (sampleRate, period);

    juce::AudioBuffer<float> block (JackRig::numChannels, period);
    juce::MidiBuffer midi;
    // These silent blocks stand in for the blocks the pedal ran between preparation and the first
    // recorded cycle, advancing the warm-up once per block.
    for (int b = 0; b < blocksBefore; ++b)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    float worst = 0.0f;
    // Only the recorded cycles are replayed, one period from each start. Samples between cycles
    // are never fed in, so the processor sees the cycles back to back.
    for (auto start : take.cycleStarts)
    {
        for (int c = 0; c < JackRig::numChannels; ++c)
            block.copyFrom (c, 0, take.input[(size_t) c].data() + start, period);
        processor.processBlock (block, midi);

        for (int c = 0; c < JackRig::numChannels; ++c)
            for (int i = 0; i < period; ++i)
            {
                // processBlock works in place, so the block now holds the processor's output for
                // this cycle.
                auto expected = block.getSample (c, i);
                auto recorded = take.output[(size_t) c][(size_t) (start + i)];
                // A difference that is not finite counts as infinite, so such a candidate can
                // never become the closest one.
                if (! sameBits (expected, recorded))
                    worst = std::max (worst, std::isfinite (expected - recorded) ? std::abs (expected - recorded) : INFINITY);
            }

        // With stopAtFirstDifference the check is made per block, so a candidate is dropped after
        // its first mismatching cycle instead of running the whole take.
        if (worst > 0.0f && stopAtFirstDifference)
        {
            if (std::getenv ("TARVIK_LIVE_DEBUG") != nullptr)
                std::cerr << "candidate " << blocksBefore << ": first differing block " << (start / period)
                          << " of " << take.cycleStarts.size() << ", worst " << worst << "\n";
            return worst;
        }
    }
    return worst;
}
} // namespace

BypassResult compareBypass (const Recording& take, int period)
{
    BypassResult result;
    // Only the cycles the recorder ran: a cycle it missed (an xrun) left zeros in the take.
    for (auto start : take.cycleStarts)
        for (size_t c = 0; c < take.output.size() && result.firstDifference < 0; ++c)
            for (auto i = (size_t) start; i < (size_t) (start + period); ++i)
                if (! sameBits (take.output[c][i], take.input[c][i]))
                {
                    // A sample index into the take. The channel loop's condition then skips all
                    // remaining channels and cycles, so this stays the first difference found.
                    result.firstDifference = (long long) i;
                    break;
                }

    result.identical = result.firstDifference < 0;
    // Lags run from -2 periods upwards, skipping 0: with period 128 that is -256 to 256. The first
    // lag that matches over the whole take, not just the recorded cycles, is kept, and delay stays
    // empty if none does.
    if (! result.identical)
        for (int lag = -2 * period; lag <= 2 * period; ++lag)
            if (lag != 0 && outputEqualsInputAtLag (take, lag))
            {
                result.delay = lag;
                break;
            }
    return result;
}

WarmUpMatch findWarmUpBlocks (const Recording& take, const PedalSettings& pedal, double sampleRate,
                              int period, int estimate, int radius)
{
    WarmUpMatch match;
    match.closestMaxDifference = INFINITY;

    // Candidates alternate outwards: with estimate 3 and radius 2 the order is 3, 4, 2, 5, 1.
    // Negative candidates are skipped and not counted in candidatesTried.
    for (int distance = 0; distance <= radius; ++distance)
        for (int sign : { 1, -1 })
        {
            if (distance == 0 && sign < 0)
                continue;
            auto candidate = estimate + sign * distance;
            if (candidate < 0)
                continue;

            ++match.candidatesTried;
            // Exactly zero means every sample of every recorded cycle matched bit for bit.
            if (runReference (take, pedal, sampleRate, period, candidate, true) == 0.0f)
            {
                match.blocksBefore = candidate;
                return match;
            }
        }

    // Nothing bit-exact: report how close the estimate's neighbourhood came, over the whole take.
    for (int candidate = std::max (0, estimate - 8); candidate <= estimate + 8; ++candidate)
    {
        // The fallback scans a fixed window of up to 17 candidates, from estimate - 8 (clamped at
        // 0) to estimate + 8, each over the full take. Strict < keeps the lowest candidate on
        // ties, and if every run is infinite, closestBlocksBefore stays -1.
        auto worst = runReference (take, pedal, sampleRate, period, candidate, false);
        if (worst < match.closestMaxDifference)
        {
            match.closestMaxDifference = worst;
            match.closestBlocksBefore = candidate;
        }
    }
    return match;
}
} // namespace tarvik::live
