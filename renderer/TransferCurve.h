// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::render
{
/** The static transfer curve: what the chain's memoryless stages (drive, bias, tanh, the dry
    blend and the level) make of an input value, with the DC that the blocker removes taken off.
    The filters are left out: this is the shape of the clipping, not a frequency response. */
struct TransferCurve
{
    float driveGain = 1.0f;   // factor, as the drive law gives it
    float levelGain = 1.0f;   // factor, as the level law gives it
    float bias = 0.0f;        // the warm-up's offset
    bool effectOn = true;     // off: the audio passes untouched

    /** From the controls, by the plug-in's own control laws. */
    static TransferCurve forControls (float drive, float level, bool effectOn, float bias);

    float operator() (float input) const noexcept;
};

/** The bias offset after a fresh plug-in instance has processed this many blocks. */
float biasAfterBlocks (double sampleRate, juce::int64 blocks);
} // namespace tarvik::render
