// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvik::render
{
/** The built-in input: about five seconds of a clean, mono, plucked-guitar riff in E, made with
    plucked-string (Karplus-Strong) synthesis. The same rate always gives the same samples;
    peaks sit at -6 dBFS, the level of a direct guitar signal. */
juce::AudioBuffer<float> synthesiseRiff (double sampleRate);
} // namespace tarvik::render
