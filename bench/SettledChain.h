// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginProcessor.h"

#include <memory>

namespace tarvik::bench
{
/** A processor prepared for a rate, block size and channel count (1 or 2), in the state a
    host meets after the first minute or so: the bias warm-up finished, the mixer's first glide
    over, and the filter memories cleared by a last preparation. A Yardstick prepared for the
    same settings then gives the same samples. */
std::unique_ptr<TarvikAudioProcessor> makeSettledProcessor (double sampleRate, int blockSize, int numChannels);

/** Runs one second of the test signal through a settled processor and through the yardstick,
    in blocks of blockSize; returns the largest difference between their outputs. */
float largestDifferenceFromYardstick (double sampleRate, int blockSize, int numChannels);
} // namespace tarvik::bench
