// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An independent per-sample model of the overdrive, written from its arithmetic rather than
// from the framework's stages, for comparing against processBlock.

#include <cmath>
#include <vector>

namespace tarvik::test
{
/** Linear glide that reaches its target after a fixed number of per-sample steps. */
struct LinearGlide
{
    // current is the value next() hands out and target is where the glide ends. step is the
    // per-sample increment, and remaining counts the steps left; once remaining reaches zero,
    // next() returns target.
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int remaining = 0;

    void glideTo (float newTarget, int steps)
    {
        // Re-aiming at the same target returns without restarting anything. prepare depends on
        // this, so that a later preparation does not glide the mixer a second time.
        if (newTarget == target)
            return;
        target = newTarget;
        remaining = steps;
        if (steps <= 0)
            current = target;
        else
            step = (target - current) / (float) steps;
    }

    float next()
    {
        if (remaining <= 0)
            return target;
        --remaining;
        // The final step lands on target exactly instead of adding step once more, so rounding in
        // the repeated additions never leaves the glide short of its end or past it.
        current = remaining > 0 ? current + step : target;
        return current;
    }
};

class ReferenceChain
{
public:
    void setControls (float drive, float tone, float level)
    {
        // Drive spans 0 to 48 dB as a gain factor: drive 0.5 gives 10^(24/20) ≈ 15.85, and drive 1
        // gives 10^2.4 ≈ 251.19.
        driveFactor = std::pow (10.0f, drive * 48.0f * 0.05f);
        toneCutoff = tone * 10000.0f + 1000.0f;
        // Going to decibels and back returns level itself, so 0.5 gives 0.5. Any level at or below
        // 0.00001 becomes silence, which also keeps log10 away from zero.
        levelFactor = level > 0.00001f ? std::pow (10.0f, std::log10 (level) * 20.0f * 0.05f) : 0.0f;
        updateToneCoefficient();
    }

    void prepare (double sampleRate, int numChannels)
    {
        rate = sampleRate;
        const auto fs = (float) sampleRate;

        inputHighPassG = firstOrderG (200.0f);
        updateToneCoefficient();

        // These are bilinear-transform coefficients of a second-order high-pass, with 1.4142135
        // being √2 for Butterworth damping. The numerator c1, −2·c1, c1 sums to zero, so the gain
        // at DC is zero.
        const auto n = std::tan (15.707964f / fs);
        const auto c1 = 1.0f / (1.0f + 1.4142135f * n + n * n);
        b0 = c1;
        b1 = -2.0f * c1;
        b2 = c1;
        a1 = c1 * 2.0f * (n * n - 1.0f);
        a2 = c1 * (1.0f - 1.4142135f * n + n * n);

        // Every channel's filter state restarts from zero on each preparation.
        channels.assign ((size_t) numChannels, {});

        // The mixer glides from all-wet to its 99/1 blend once, after the first preparation.
        const auto glideSteps = (int) std::floor (0.05 * sampleRate);
        if (! preparedBefore)
        {
            wet = { 1.0f, 1.0f, 0.0f, 0 };
            dry = { 0.0f, 0.0f, 0.0f, 0 };
        }
        else
        {
            // A later preparation snaps both glides to their targets, so the glideTo calls below
            // find nothing to change and the blend holds at 99/1.
            wet.current = wet.target;
            wet.remaining = 0;
            dry.current = dry.target;
            dry.remaining = 0;
        }
        // At 44100 Hz glideSteps is floor(2205.0) = 2205 samples.
        wet.glideTo (0.99f, glideSteps);
        dry.glideTo (1.0f - 0.99f, glideSteps);

        biasRate = fs;
        preparedBefore = true;
    }

    /** One host block; channel pointers are processed in place. */
    void process (std::vector<float*>& data, int numSamples)
    {
        // The bias grows once per call rather than per sample, by 0.8 / rate, up to 0.08 after
        // rate / 10 calls (4410 at 44100 Hz). Empty blocks count too. rampCount survives prepare,
        // so after a rate change the count continues against the new rate.
        if (biasRate * 0.1f > rampCount)
        {
            rampCount += 1.0f;
            bias = (rampCount / biasRate) * 0.8f;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // Both weights advance once per sample, before the channel loop, and are shared by
            // every channel.
            const auto wetWeight = wet.next();
            const auto dryWeight = dry.next();

            for (size_t c = 0; c < channels.size(); ++c)
            {
                auto& s = channels[c];
                const auto x = data[c][i];

                // Subtracting the 200 Hz low-pass leaves the high-passed input. The dry path below
                // takes x without this filter.
                auto y = x - firstOrder (s.highPass, inputHighPassG, x);
                y = y * driveFactor;
                const auto dryDriven = x * driveFactor;
                y = std::tanh (y + bias);

                // In transposed direct form II, dc1 and dc2 carry the biquad's two delayed terms
                // from one sample to the next.
                const auto dcOut = y * b0 + s.dc1;
                s.dc1 = (y * b1) - (dcOut * a1) + s.dc2;
                s.dc2 = (y * b2) - (dcOut * a2);

                y = dcOut * wetWeight + dryDriven * dryWeight;
                y = firstOrder (s.lowPass1, toneG, y);
                y = firstOrder (s.lowPass2, toneG, y);
                data[c][i] = y * levelFactor;
            }
        }
    }

    float currentBias() const { return bias; }

private:
    struct ChannelState
    {
        float highPass = 0, dc1 = 0, dc2 = 0, lowPass1 = 0, lowPass2 = 0;
    };

    // This is a trapezoidal one-pole low-pass. G comes from firstOrderG, and state carries the
    // integrator between calls, one state per filter per channel.
    static float firstOrder (float& state, float G, float x)
    {
        const auto v = G * (x - state);
        const auto y = v + state;
        state = y + v;
        return y;
    }

    float firstOrderG (float cutoff) const
    {
        // g = tan(π·fc/fs). For 200 Hz at 44100 Hz, g ≈ 0.01425 and G ≈ 0.01405.
        const auto g = (float) std::tan (3.141592653589793 * cutoff / rate);
        return g / (1.0f + g);
    }

    void updateToneCoefficient()
    {
        // The tone cutoff runs from 1000 to 11000 Hz and is capped at 0.45 × rate, which keeps tan
        // below its pole. At 16000 Hz, tone 1 asks for 11000 Hz and gets 7200 Hz.
        const auto cutoff = std::fmin (toneCutoff, (float) (0.45 * rate));
        toneG = firstOrderG (cutoff);
    }

    // rate has a value before prepare, so setControls can already derive the tone coefficient.
    double rate = 44100.0;
    float driveFactor = 1, toneCutoff = 6000, levelFactor = 1;
    float inputHighPassG = 0, toneG = 0;
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    std::vector<ChannelState> channels;
    LinearGlide wet, dry;
    float biasRate = 0, rampCount = 0, bias = 0;
    bool preparedBefore = false;
};
} // namespace tarvik::test
