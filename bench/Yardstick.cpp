// SPDX-License-Identifier: GPL-3.0-or-later
#include "Yardstick.h"

#include "PluginProcessor.h"

#include <cmath>

namespace tarvik::bench
{
namespace
{
/** G of a first-order TPT filter: g / (1 + g), g = tan(pi fc / fs) in double precision. */
float onePoleG (float cutoff, double sampleRate)
{
    const auto g = (float) std::tan (3.141592653589793 * cutoff / sampleRate);
    return g / (1.0f + g);
}
} // namespace

void Yardstick::prepare (double sampleRate, int numChannels, float drive, float tone, float level)
{
    jassertquiet (numChannels <= (int) state.size());

    // The control laws themselves are the processor's, so that both run with the same numbers.
    driveFactor = TarvikAudioProcessor::driveGainForControl (drive);
    levelFactor = TarvikAudioProcessor::levelGainForControl (level);
    const auto cutoff = std::fmin (TarvikAudioProcessor::toneCutoffForControl (tone),
                                   TarvikAudioProcessor::maximumToneCutoff (sampleRate));
    toneG = onePoleG (cutoff, sampleRate);
    highPassG = onePoleG (200.0f, sampleRate);

    // The offset where the warm-up ends: it steps once per block until the count passes a tenth
    // of the rate.
    const auto rate = (float) sampleRate;
    auto steps = 0.0f;
    while (rate * 0.1f > steps)
        steps += 1.0f;
    bias = (steps / rate) * 0.8f;

    // Second-order Butterworth high-pass at 5 Hz, bilinear, in single precision.
    const auto n = std::tan (15.707964f / (float) sampleRate);
    const auto c1 = 1.0f / (1.0f + 1.4142135f * n + n * n);
    b0 = c1;
    b1 = -2.0f * c1;
    b2 = c1;
    a1 = c1 * 2.0f * (n * n - 1.0f);
    a2 = c1 * (1.0f - 1.4142135f * n + n * n);

    state = {};
}

void Yardstick::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // What every block of a plug-in pays for, as processBlock does.
    juce::ScopedNoDenormals noDenormals;

    for (int c = 0; c < numChannels; ++c)
    {
        auto s = state[(size_t) c];
        auto* samples = channels[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];

            const auto hv = highPassG * (x - s.highPass);
            const auto hl = hv + s.highPass;
            s.highPass = hl + hv;

            auto y = std::tanh ((x - hl) * driveFactor + bias);

            const auto dc = y * b0 + s.dc1;
            s.dc1 = (y * b1) - (dc * a1) + s.dc2;
            s.dc2 = (y * b2) - (dc * a2);

            y = dc * wet + (x * driveFactor) * dry;

            const auto v1 = toneG * (y - s.lowPass1);
            y = v1 + s.lowPass1;
            s.lowPass1 = y + v1;

            const auto v2 = toneG * (y - s.lowPass2);
            y = v2 + s.lowPass2;
            s.lowPass2 = y + v2;

            samples[i] = y * levelFactor;
        }

        state[(size_t) c] = s;
    }
}
} // namespace tarvik::bench
