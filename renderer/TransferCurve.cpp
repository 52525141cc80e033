// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransferCurve.h"

#include "Bias.h"
#include "PluginProcessor.h"

#include <cmath>

namespace tarvik::render
{
namespace
{
// The processor's mixer blends 99 % of the processed signal with 1 % of the driven dry copy.
constexpr float wetShare = 0.99f;
} // namespace

TransferCurve TransferCurve::forControls (float drive, float level, bool effectOn, float bias)
{
    return { TarvikAudioProcessor::driveGainForControl (drive), TarvikAudioProcessor::levelGainForControl (level), bias, effectOn };
}

float TransferCurve::operator() (float input) const noexcept
{
    if (! effectOn)
        return input;

    const auto driven = driveGain * input;
    const auto clipped = std::tanh (driven + bias) - std::tanh (bias);
    return levelGain * (wetShare * clipped + (1.0f - wetShare) * driven);
}

float biasAfterBlocks (double sampleRate, juce::int64 blocks)
{
    Bias bias;
    bias.sampleRate.store ((float) sampleRate);

    // Stepping past the end of the warm-up changes nothing; stop there.
    const auto steps = juce::jmin (blocks, (juce::int64) std::ceil (sampleRate * bias.rampSeconds.load()) + 1);

    for (juce::int64 i = 0; i < steps; ++i)
        bias.stepWarmUp();

    return bias.currentBias;
}
} // namespace tarvik::render
