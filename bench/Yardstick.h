// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace tarvik::bench
{
/** The limit processBlock is measured against: the chain's arithmetic written out as one
    fused per-sample loop, with the same std::tanh and no framework stages. It models the
    settled chain (warm-up finished, mixer at its 99/1 blend), so after a preparation it gives
    the same samples as the processor does after its own. */
class Yardstick
{
public:
    /** Coefficients for a rate and knob settings; clears the filter memories. */
    void prepare (double sampleRate, int numChannels, float drive, float tone, float level);

    /** One block, in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    struct ChannelState
    {
        float highPass = 0, dc1 = 0, dc2 = 0, lowPass1 = 0, lowPass2 = 0;
    };

    float highPassG = 0, driveFactor = 1, bias = 0;
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float wet = 0.99f, dry = 1.0f - 0.99f;
    float toneG = 0, levelFactor = 1;
    std::array<ChannelState, 2> state {};
};
} // namespace tarvik::bench
