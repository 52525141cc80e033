// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvik::bench
{
/** One second of a guitar-like test signal: a plucked tone (a decaying set of harmonics)
    struck again every half second. Channel 1, if any, plays a fifth above, a little later.
    The audio is processed in place, so restore() puts the original back before it is reused. */
class GuitarSignal
{
public:
    GuitarSignal (double sampleRate, int numChannels);

    int getNumSamples() const noexcept { return original.getNumSamples(); }
    int getNumChannels() const noexcept { return original.getNumChannels(); }

    /** Channel pointers into the working copy at a sample offset: numChannels entries. */
    float* const* pointersAt (int offset) noexcept;

    /** Puts the untouched signal back into the working copy. */
    void restore();

    /** The untouched signal. */
    const juce::AudioBuffer<float>& source() const noexcept { return original; }

private:
    juce::AudioBuffer<float> original, working;
    float* pointers[2] {};
};
} // namespace tarvik::bench
