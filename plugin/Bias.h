// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** The bias warm-up stage: a DC offset added before the waveshaper that rises once in the
    processor's life from 0 to biasPerSecond × rampSeconds, one step per processed block. */
class Bias
{
public:
    /** Takes one warm-up step unless the warm-up is finished. Audio thread, once per block. */
    void stepWarmUp() noexcept;

    /** Adds currentBias to every sample of the block. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        context.getOutputBlock().replaceWithSumOf (context.getInputBlock(), currentBias);
    }

    /** How much the offset grows per counted second (sampleRate steps). */
    std::atomic<float> biasPerSecond { 0.8f };
    /** The offset added to every sample; audio thread only. */
    float currentBias = 0.0f;
    /** The counted time at which the warm-up stops. */
    std::atomic<float> rampSeconds { 0.1f };
    /** Warm-up steps taken so far; audio thread only. */
    float rampCount = 0.0f;
    /** Sample rate of the last preparation; written by prepareToPlay. */
    std::atomic<float> sampleRate { 0.0f };
};
