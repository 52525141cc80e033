// SPDX-License-Identifier: GPL-3.0-or-later
// processBlock against an independent per-sample model of the chain, across sample rates,
// layouts, signals, knob settings and block patterns, through the mixer's first glide and
// the bias warm-up.
#include "PluginProcessor.h"
#include "ReferenceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using tarvik::test::ReferenceChain;

namespace
{
enum class Signal
{
    sine,
    noise,
    dcStep,
    silence
};

struct ReferenceCase
{
    // The name also becomes the test's suffix through the instantiation's name generator and is
    // what PrintTo shows.
    const char* name;
    double rate;
    int channels;
    Signal signal;
    float drive, tone, level;
    std::vector<int> blockPattern; // cycled
    int numBlocks;
    int preparedMaximum;      // the block size announced to prepareToPlay
    double firstRate = 0.0;   // if set, prepare and run a while at this rate first
};

// gtest prints a failing case by its name instead of dumping the struct's bytes.
void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name; }

float signalAt (Signal signal, int channel, long long index, double rate, juce::Random& random)
{
    const auto t = (double) index / rate;
    // Channel 0 runs at full scale and channel 1 at 0.7. The sine also rises by 110 Hz per
    // channel, so channels swapped or mixed show up as a difference.
    const auto channelScale = 1.0f - 0.3f * (float) channel;

    switch (signal)
    {
        case Signal::sine: return channelScale * 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * channel) * t);
        case Signal::noise: return channelScale * (random.nextFloat() * 2.0f - 1.0f);
        // The step comes 20 ms in, so the filters first settle on silence and then meet a sudden
        // DC level.
        case Signal::dcStep: return t < 0.02 ? 0.0f : channelScale * 0.3f;
        case Signal::silence: return 0.0f;
    }
    return 0.0f;
}

class ReferenceComparison : public ::testing::TestWithParam<ReferenceCase>
{
};

/** Feeds the same blocks to the processor and the model; returns the largest difference. */
float runBoth (TarvikAudioProcessor& processor, ReferenceChain& model, const ReferenceCase& c,
               double rate, int numBlocks, long long& sampleIndex, juce::Random& random)
{
    float largest = 0.0f;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> actual;
    // One vector per channel is kept across blocks and resized to each block's length.
    std::vector<std::vector<float>> expected ((size_t) c.channels);

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto size = c.blockPattern[(size_t) b % c.blockPattern.size()];
        // Storage is reused as sizes change; every sample is written below, so old contents never
        // leak through.
        actual.setSize (c.channels, size, false, false, true);
        std::vector<float*> expectedPointers;

        for (int ch = 0; ch < c.channels; ++ch)
            expected[(size_t) ch].resize ((size_t) size);

        for (int i = 0; i < size; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                // Each sample is generated once and copied to both sides, so the seeded noise
                // draws are identical for processor and model.
                const auto x = signalAt (c.signal, ch, sampleIndex + i, rate, random);
                actual.setSample (ch, i, x);
                expected[(size_t) ch][(size_t) i] = x;
            }

        for (auto& channel : expected)
            expectedPointers.push_back (channel.data());

        // Zero-length blocks are passed too, since each call still moves the bias ramp on both
        // sides.
        processor.processBlock (actual, midi);
        model.process (expectedPointers, size);
        sampleIndex += size;

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < size; ++i)
            {
                const auto difference = std::abs (actual.getSample (ch, i) - expected[(size_t) ch][(size_t) i]);
                // The negated comparison lets a NaN difference replace largest, so the final
                // tolerance check fails instead of skipping it.
                if (! (difference <= largest))
                    largest = difference;
            }

        // Exact equality requires the processor's per-block bias ramp to match the model's with no
        // rounding between them.
        EXPECT_EQ (processor.bias.currentBias, model.currentBias()) << "block " << b;
    }

    return largest;
}
} // namespace

TEST_P (ReferenceComparison, ProcessBlockFollowsTheModelSampleForSample)
{
    const auto& c = GetParam();

    TarvikAudioProcessor processor;
    ReferenceChain model;
    juce::Random random (1234);

    if (c.channels == 1)
    {
        ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    }

    // Controls are set before prepareToPlay on both sides, so preparation has to keep them.
    processor.setDrive (c.drive);
    processor.setTone (c.tone);
    processor.setLevel (c.level);
    model.setControls (c.drive, c.tone, c.level);

    // sampleIndex continues across a rate change, so the second run does not restart the signal at
    // index zero.
    long long sampleIndex = 0;
    float largest = 0.0f;

    // Running first at another rate checks the second preparation. Filters reset, the mixer skips
    // its glide, and the bias count carries on, all as the model does.
    if (c.firstRate > 0.0)
    {
        processor.prepareToPlay (c.firstRate, c.preparedMaximum);
        model.prepare (c.firstRate, c.channels);
        // The first rate gets half as many blocks as the second.
        largest = runBoth (processor, model, c, c.firstRate, c.numBlocks / 2, sampleIndex, random);
    }

    processor.prepareToPlay (c.rate, c.preparedMaximum);
    model.prepare (c.rate, c.channels);
    largest = std::max (largest, runBoth (processor, model, c, c.rate, c.numBlocks, sampleIndex, random));

    RecordProperty ("largestDifference", juce::String (largest, 10).toStdString());
    std::cout << c.name << ": largest |processBlock - model| = " << largest << '\n';
    // One absolute tolerance of 1e-5 covers every sample of every channel at both rates.
    EXPECT_LE (largest, 1e-5f);
}

// The warm-up cases run past rate / 10 calls (4410 at 44.1 kHz, 9600 at 96 kHz), so the bias
// reaches its 0.08 ceiling. At 16 kHz, tone 1 asks for 11000 Hz and is capped to 7200 Hz. Blocks
// of 1000 and 3000 follow a preparation for 256.
INSTANTIATE_TEST_SUITE_P (
    Chain,
    ReferenceComparison,
    ::testing::Values (
        ReferenceCase { "sine_44k_stereo_varied_blocks", 44100.0, 2, Signal::sine, 0.5f, 0.5f, 0.5f, { 0, 1, 7, 64, 300, 1, 33, 512 }, 120, 512 },
        ReferenceCase { "noise_48k_mono_full_knobs", 48000.0, 1, Signal::noise, 1.0f, 1.0f, 1.0f, { 512 }, 100, 512 },
        ReferenceCase { "dc_step_96k_stereo", 96000.0, 2, Signal::dcStep, 0.25f, 0.75f, 1.0f, { 256, 0, 1, 1000 }, 80, 1024 },
        ReferenceCase { "silence_44k_stereo", 44100.0, 2, Signal::silence, 0.5f, 0.5f, 0.5f, { 64 }, 200, 64 },
        ReferenceCase { "sine_44k_mono_across_warm_up", 44100.0, 1, Signal::sine, 0.0f, 0.0f, 0.8f, { 1, 2, 3, 0 }, 5000, 16 },
        ReferenceCase { "noise_96k_stereo_across_warm_up", 96000.0, 2, Signal::noise, 0.7f, 0.3f, 0.9f, { 1, 2, 3 }, 10000, 8 },
        ReferenceCase { "sine_48k_then_96k", 96000.0, 2, Signal::sine, 0.6f, 0.2f, 0.7f, { 480, 17 }, 60, 512, 48000.0 },
        ReferenceCase { "noise_96k_then_22k", 22050.0, 1, Signal::noise, 0.9f, 1.0f, 0.6f, { 128 }, 100, 128, 96000.0 },
        ReferenceCase { "blocks_longer_than_prepared", 48000.0, 2, Signal::sine, 0.8f, 0.6f, 0.5f, { 1000, 3000, 5 }, 30, 256 },
        ReferenceCase { "tone_above_nyquist_16k", 16000.0, 2, Signal::noise, 0.5f, 1.0f, 0.5f, { 160 }, 100, 160 }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
