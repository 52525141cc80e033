// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuitarSignal.h"

#include <cmath>

namespace tarvik::bench
{
namespace
{
/** A plucked string: harmonics of f0 falling off as 1/k, the higher ones dying faster. */
float pluck (double f0, double t)
{
    constexpr int numHarmonics = 12;
    double sum = 0.0;

    for (int k = 1; k <= numHarmonics; ++k)
    {
        // Each harmonic k dies at 2 + 1.5k per second, so half a second after a strike the
        // fundamental is at e^-1.75 (about 0.17) while the twelfth is at e^-10.
        const auto decay = std::exp (-t * (2.0 + 1.5 * k));
        sum += decay * std::sin (2.0 * juce::MathConstants<double>::pi * f0 * k * t) / k;
    }

    return (float) (0.4 * sum);
}
} // namespace

GuitarSignal::GuitarSignal (double sampleRate, int numChannels)
    : original (numChannels, (int) sampleRate), working (numChannels, (int) sampleRate)
{
    jassert (numChannels == 1 || numChannels == 2);

    constexpr double strikeInterval = 0.5;
    const double fundamentals[] { 110.0, 164.81 };   // A2, and E3 on the second channel
    const double lateBy[] { 0.0, 0.012 };

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < original.getNumSamples(); ++i)
        {
            const auto t = (double) i / sampleRate - lateBy[channel];
            // Before channel 1's late start, t is negative and adding the interval places it in a
            // previous strike's tail: at i = 0, t = -0.012 gives 0.488; later, t = 0.7 gives 0.2.
            const auto sinceStrike = t < 0.0 ? t + strikeInterval : std::fmod (t, strikeInterval);
            original.setSample (channel, i, pluck (fundamentals[channel], sinceStrike));
        }

    // Fills the working copy, which pointersAt hands out.
    restore();
}

float* const* GuitarSignal::pointersAt (int offset) noexcept
{
    // Only the first numChannels entries are set, which fits the two-entry array because the
    // constructor allows one or two channels.
    for (int channel = 0; channel < working.getNumChannels(); ++channel)
        pointers[channel] = working.getWritePointer (channel, offset);

    return pointers;
}

void GuitarSignal::restore()
{
    working.makeCopyOf (original, true);
}
} // namespace tarvik::bench
