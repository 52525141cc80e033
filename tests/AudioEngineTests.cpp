// SPDX-License-Identifier: GPL-3.0-or-later
// Worked figures of the chain's preparation and processing, and its behaviour at the edges.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The tests use no MIDI, so each block gets a fresh empty MIDI buffer.
void process (TarvikAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// With the default size of 0 each block is empty, yet it still advances the bias warm-up by one
// step. So runBlocks (p, n) takes n steps without processing audio.
void runBlocks (TarvikAudioProcessor& processor, int count, int channels = 2, int size = 0)
{
    juce::AudioBuffer<float> buffer (channels, size);
    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        process (processor, buffer);
    }
}

// Uniform noise in [-1, 1) from a seeded generator. Equal seeds give bit-identical blocks, which
// the switched and reference processors rely on.
juce::AudioBuffer<float> noiseBlock (int channels, int size, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, size);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < size; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

/** The coefficient G of a first-order filter, read from its response to a unit step at rest. */
float coefficientOf (juce::dsp::FirstOrderTPTFilter<float> filter)
{
    // The filter is taken by value, so this reset leaves the processor's own memories alone. At
    // rest a unit input gives G from the low-pass and 1 - G from the high-pass. Example: 6000 Hz
    // at 48 kHz gives g = tan (pi * 6000 / 48000) = 0.41421, so G = g / (1 + g) = 0.29289.
    filter.reset();
    const auto out = filter.processSample (0, 1.0f);
    return filter.getType() == juce::dsp::FirstOrderTPTFilterType::highpass ? 1.0f - out : out;
}
} // namespace

TEST (Preparation, ComputesTheDcBlockerCoefficientsForTheRate)
{
    struct Case
    {
        double rate;
        float b0, b1, b2, a1, a2;
    };
    // Every row keeps b2 = b0 and b1 = -2 b0, a numerator b0 (1 - z^-1)^2 with a double zero at
    // DC. Only the rate-dependent values change from row to row.
    const Case cases[] = { { 44100.0, 0.99949634f, -1.9989927f, 0.99949634f, -1.9989924f, 0.99899298f },
                           { 48000.0, 0.99953735f, -1.9990747f, 0.99953735f, -1.9990745f, 0.99907488f },
                           { 96000.0, 0.99976867f, -1.9995373f, 0.99976867f, -1.9995373f, 0.99953735f } };

    // Re-preparing at each rate in turn must leave only that rate's coefficients.
    TarvikAudioProcessor processor;
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, 256);
        const auto* k = processor.dcBlocker.state->getRawCoefficients();
        EXPECT_NEAR (k[0], c.b0, 2e-7f) << c.rate;
        EXPECT_NEAR (k[1], c.b1, 2e-7f) << c.rate;
        EXPECT_NEAR (k[2], c.b2, 2e-7f) << c.rate;
        EXPECT_NEAR (k[3], c.a1, 2e-7f) << c.rate;
        EXPECT_NEAR (k[4], c.a2, 2e-7f) << c.rate;
    }
}

TEST (Preparation, ComputesFirstOrderCoefficientsForTheRate)
{
    struct Case
    {
        double rate;
        float highPassG, toneG;
    };
    // Worked high-pass case: 200 Hz at 48 kHz gives g = tan (pi * 200 / 48000) = 0.013091, so G =
    // 0.012922.
    const Case cases[] = { { 44100.0, 0.014048380f, 0.31295615f }, { 48000.0, 0.012921564f, 0.29289323f } };

    for (const auto& c : cases)
    {
        // Each rate gets a fresh processor with default controls: the tone low-passes sit at 6000
        // Hz and the input high-pass at 200 Hz.
        TarvikAudioProcessor processor;
        processor.prepareToPlay (c.rate, 256);
        EXPECT_NEAR (coefficientOf (processor.inputHighPass), c.highPassG, 5e-8f) << c.rate;
        EXPECT_NEAR (coefficientOf (processor.toneLowPass1), c.toneG, 1e-7f) << c.rate;
        EXPECT_NEAR (coefficientOf (processor.toneLowPass2), c.toneG, 1e-7f) << c.rate;
    }
}

TEST (BiasWarmUp, RisesOneStepPerBlockToItsFinalOffsetAndStays)
{
    TarvikAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // One empty block at 44100 Hz gives 1 * 0.8 / 44100. Until the ramp ends, the offset is
    // rampCount / rate * 0.8.
    runBlocks (processor, 1);
    EXPECT_FLOAT_EQ (processor.bias.currentBias, 0.8f / 44100.0f);

    // One-sample blocks show that the warm-up counts blocks, not samples. After 4410 steps, a
    // tenth of the rate, the offset reaches 0.8 * 4410 / 44100 = 0.08.
    runBlocks (processor, 4409, 2, 1);
    EXPECT_FLOAT_EQ (processor.bias.currentBias, 0.08f);
    EXPECT_EQ (processor.bias.rampCount, 4410.0f);

    runBlocks (processor, 10000 - 4410);
    EXPECT_FLOAT_EQ (processor.bias.currentBias, 0.08f);
    EXPECT_EQ (processor.bias.rampCount, 4410.0f);
}

TEST (BiasWarmUp, ContinuesAfterRepreparationAtAnotherRate)
{
    TarvikAudioProcessor higher;
    higher.prepareToPlay (44100.0, 64);
    runBlocks (higher, 4410);
    // At 96000 Hz the end of the ramp moves to 9600 steps. The next block is step 4411, so the
    // offset drops to 4411 / 96000 * 0.8 = 0.036758 and climbs again from the kept count.
    higher.prepareToPlay (96000.0, 64);
    runBlocks (higher, 1);
    EXPECT_NEAR (higher.bias.currentBias, 0.036758f, 1e-6f);
    // Another 9600 - 4411 steps bring the count to 9600 and the offset back to 0.08.
    runBlocks (higher, 9600 - 4411);
    EXPECT_FLOAT_EQ (higher.bias.currentBias, 0.08f);
    runBlocks (higher, 100);
    EXPECT_EQ (higher.bias.rampCount, 9600.0f);

    TarvikAudioProcessor lower;
    lower.prepareToPlay (44100.0, 64);
    runBlocks (lower, 4410);
    // At 22050 Hz the end is 2205 steps, already passed. The count stays at 4410, neither cut back
    // nor restarted, and the offset holds at 0.08.
    lower.prepareToPlay (22050.0, 64);
    runBlocks (lower, 50);
    EXPECT_FLOAT_EQ (lower.bias.currentBias, 0.08f);
    EXPECT_EQ (lower.bias.rampCount, 4410.0f);

    // A preparation in the middle neither restarts nor completes the warm-up.
    TarvikAudioProcessor midway;
    midway.prepareToPlay (48000.0, 64);
    runBlocks (midway, 1000);
    // After 1000 steps the count survives re-preparation at the same rate, so the next block is
    // step 1001: 1001 / 48000 * 0.8.
    midway.prepareToPlay (48000.0, 64);
    EXPECT_EQ (midway.bias.rampCount, 1000.0f);
    runBlocks (midway, 1);
    EXPECT_FLOAT_EQ (midway.bias.currentBias, (1001.0f / 48000.0f) * 0.8f);
}

TEST (EffectSwitch, OffLeavesTheBlockUntouchedAndFreezesEveryState)
{
    for (auto channels : { 1, 2 })
    {
        TarvikAudioProcessor switched, reference;
        for (auto* p : { &switched, &reference })
        {
            if (channels == 1)
            {
                // In the mono case both processors must accept a mono-in, mono-out layout;
                // otherwise the assertion ends the test.
                ASSERT_TRUE (p->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
            }
            p->prepareToPlay (48000.0, 256);
        }

        for (int b = 0; b < 5; ++b)
        {
            auto x = noiseBlock (channels, 256, b), y = x;
            process (switched, x);
            process (reference, y);
        }

        switched.effectOn = false;
        // The reference gets no blocks while the switched processor is off. Matching it afterwards
        // therefore shows the off blocks changed no filter memory and took no bias step.
        for (int b = 0; b < 20; ++b)
        {
            const auto input = noiseBlock (channels, 256, 100 + b);
            auto block = input;
            process (switched, block);
            EXPECT_TRUE (identical (block, input)) << "block " << b;
        }
        // The five on blocks took five warm-up steps and the twenty off blocks took none, unlike
        // an empty block, which does take one.
        EXPECT_EQ (switched.bias.rampCount, 5.0f);

        // Back on, it resumes from the frozen filter memories and offset: exactly as if the
        // off blocks had never happened.
        switched.effectOn = true;
        for (int b = 0; b < 5; ++b)
        {
            auto x = noiseBlock (channels, 256, 200 + b), y = x;
            process (switched, x);
            process (reference, y);
            EXPECT_TRUE (identical (x, y)) << "block " << b;
        }
    }
}

TEST (Processing, LevelZeroGivesExactSilence)
{
    TarvikAudioProcessor processor;
    // Drive at its maximum shows the silence comes from the level law giving a factor of exactly
    // 0.
    processor.setLevel (0.0f);
    processor.setDrive (1.0f);
    processor.prepareToPlay (44100.0, 512);

    for (int b = 0; b < 10; ++b)
    {
        auto block = noiseBlock (2, 512, b);
        process (processor, block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (c, i), 0.0f);
    }
}

TEST (Processing, DcInputSettlesAtTheDrivenDryShare)
{
    struct Case
    {
        float drive, level, input;
    };
    // Worked case: drive 0.25 and level 1.0 give factors 3.9811 and 1.0, so an input of 0.2 should
    // settle at 0.01 * 3.9811 * 0.2 = 0.0079621.
    const Case cases[] = { { 0.25f, 1.0f, 0.2f }, { 0.5f, 0.5f, -0.1f }, { 0.0f, 0.8f, 0.5f } };

    for (const auto& c : cases)
    {
        TarvikAudioProcessor processor;
        processor.setDrive (c.drive);
        processor.setLevel (c.level);
        processor.prepareToPlay (48000.0, 4800);

        juce::AudioBuffer<float> block (2, 4800);
        for (int b = 0; b < 60; ++b) // 6 s
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), c.input, 4800);
            process (processor, block);
        }

        const auto expected = (1.0f - 0.99f) * TarvikAudioProcessor::driveGainForControl (c.drive)
                              * TarvikAudioProcessor::levelGainForControl (c.level) * c.input;
        // Only the last sample of the last block is checked, within 0.1 % of the expected value.
        EXPECT_NEAR (block.getSample (0, 4799), expected, std::abs (expected) * 1e-3f) << c.drive;
        EXPECT_NEAR (block.getSample (1, 4799), expected, std::abs (expected) * 1e-3f) << c.drive;
    }
}

TEST (Processing, EmptyBlockChangesNothingButTakesAWarmUpStep)
{
    TarvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // Zero channels are included too: an empty block takes exactly one warm-up step whatever its
    // channel count.
    for (auto channels : { 0, 1, 2 })
    {
        const auto before = processor.bias.rampCount;
        juce::AudioBuffer<float> block (channels, 0);
        process (processor, block);
        EXPECT_EQ (processor.bias.rampCount, before + 1.0f);
    }
}

TEST (Preparation, DcBlockerStaysStableAtEveryRate)
{
    // Jury's conditions for a second-order denominator 1 + a1 z^-1 + a2 z^-2.
    TarvikAudioProcessor processor;
    // The rate grows by 7 % per step from 1 kHz to 1.3 MHz, about a hundred rates, all on one
    // re-prepared processor.
    for (double rate = 1000.0; rate <= 1300000.0; rate *= 1.07)
    {
        processor.prepareToPlay (rate, 64);
        const auto* k = processor.dcBlocker.state->getRawCoefficients();
        const double a1 = k[3], a2 = k[4];
        // The denominator equals 1 + a1 + a2 at z = 1 and 1 - a1 + a2 at z = -1. With |a2| < 1,
        // these keep both poles within the unit circle; the first check lets a pole reach z = 1
        // itself.
        EXPECT_GE (1.0 + a1 + a2, 0.0) << rate;
        EXPECT_GT (1.0 - a1 + a2, 0.0) << rate;
        EXPECT_LT (std::abs (a2), 1.0) << rate;
    }
}

namespace
{
struct SweepCase
{
    double rate;
    int maximumBlock;
};

// gtest prints each parameter through this overload, so a failing case names its rate and maximum
// block.
void PrintTo (const SweepCase& c, std::ostream* os) { *os << c.rate << " Hz, max " << c.maximumBlock; }

class RateAndBlockSweep : public ::testing::TestWithParam<SweepCase>
{
};
} // namespace

TEST_P (RateAndBlockSweep, EveryOutputSampleIsFinite)
{
    const auto& c = GetParam();

    for (const auto tone : { 0.0f, 1.0f })
    {
        TarvikAudioProcessor processor;
        processor.setDrive (1.0f);
        processor.setTone (tone);
        processor.setLevel (1.0f);
        processor.prepareToPlay (c.rate, c.maximumBlock);

        // In the case prepared for 1 sample, a block of 17 is longer than the prepared size and
        // half the maximum is 0.
        for (const auto size : { 0, 1, 17, c.maximumBlock / 2, c.maximumBlock })
        {
            for (int b = 0; b < 20; ++b)
            {
                auto block = noiseBlock (2, size, b);
                // Alternate blocks are scaled by 1000, driving the full-gain chain far past full
                // scale between normal blocks.
                block.applyGain (b % 2 == 0 ? 1.0f : 1000.0f);
                process (processor, block);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << "tone " << tone << ", block size " << size;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          RateAndBlockSweep,
                          ::testing::Values (SweepCase { 1000.0, 64 },
                                             SweepCase { 1200.0, 1 },
                                             SweepCase { 8000.0, 128 },
                                             SweepCase { 16000.0, 256 },
                                             SweepCase { 22050.0, 512 },
                                             SweepCase { 44100.0, 1024 },
                                             SweepCase { 48000.0, 2048 },
                                             SweepCase { 96000.0, 4096 },
                                             SweepCase { 192000.0, 8192 },
                                             SweepCase { 384000.0, 512 },
                                             SweepCase { 1300000.0, 16384 }));

TEST (Processing, NonFiniteInputIsSilencedAndDoesNotPoisonLaterBlocks)
{
    struct Case
    {
        const char* name;
        float value;
        int position;
    };
    // The largest float is finite, but it overflows once multiplied by any factor above 1, such as
    // the full-drive 251.19.
    const Case cases[] = { { "NaN first", std::numeric_limits<float>::quiet_NaN(), 0 },
                           { "NaN midway", std::numeric_limits<float>::quiet_NaN(), 100 },
                           { "NaN last", std::numeric_limits<float>::quiet_NaN(), 255 },
                           { "+infinity", std::numeric_limits<float>::infinity(), 17 },
                           { "-infinity", -std::numeric_limits<float>::infinity(), 200 },
                           { "largest float", std::numeric_limits<float>::max(), 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TarvikAudioProcessor processor;
        processor.setDrive (1.0f);
        processor.prepareToPlay (48000.0, 256);

        for (int b = 0; b < 4; ++b)
        {
            auto block = noiseBlock (2, 256, b);
            // Only block 1 carries the bad value, in channel 0. Blocks 2 and 3 then show whether
            // any filter memory kept it.
            if (b == 1)
                block.setSample (0, c.position, c.value);
            process (processor, block);

            float loudest = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << "block " << b << ", channel " << ch << ", sample " << i;
                    loudest = std::max (loudest, std::abs (block.getSample (ch, i)));
                }

            if (b == 3)
            {
                // Muting the chain for good would pass the finiteness checks, so block 3 must be
                // clearly audible again.
                EXPECT_GT (loudest, 0.1f) << "the chain runs again after the bad block";
            }
        }
    }
}

TEST (Processing, SilenceAfterALoudBlockDecaysWithoutSubnormals)
{
    TarvikAudioProcessor processor;
    processor.setDrive (1.0f);
    processor.setLevel (1.0f);
    processor.prepareToPlay (44100.0, 512);

    // A block at 100 times full scale loads the filters with large values that then decay through
    // 2000 silent blocks.
    auto loud = noiseBlock (2, 512, 5);
    loud.applyGain (100.0f);
    process (processor, loud);

    juce::AudioBuffer<float> silence (2, 512);
    for (int b = 0; b < 2000; ++b) // about 23 s
    {
        silence.clear();
        process (processor, silence);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const auto y = silence.getSample (ch, i);
                // std::numeric_limits<float>::min() is the smallest normal float, so any nonzero
                // output below it would be subnormal.
                ASSERT_TRUE (y == 0.0f || std::abs (y) >= std::numeric_limits<float>::min()) << "block " << b;
            }
    }
}

TEST (Processing, NonFiniteInputInABlockLongerThanPreparedIsSilencedInEveryPiece)
{
    // Such a block runs in pieces of the prepared size, and the filters clean their memories at
    // the end of each piece: a bad sample in an early piece must not rely on reaching the last.
    struct Case
    {
        int prepared, blockSize, badPosition;
    };
    // 63 is the last sample of the first 64-sample piece, and 200 falls in the fourth piece. A
    // 250-sample block prepared for 100 runs as 100, 100 and 50, with 150 in the middle piece.
    const Case cases[] = { { 1, 2, 0 }, { 64, 256, 10 }, { 64, 256, 63 }, { 64, 256, 200 }, { 100, 250, 150 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("prepared " + std::to_string (c.prepared) + ", block " + std::to_string (c.blockSize)
                      + ", bad sample at " + std::to_string (c.badPosition));
        TarvikAudioProcessor processor;
        processor.prepareToPlay (48000.0, c.prepared);

        auto block = noiseBlock (2, c.blockSize, 3);
        block.setSample (1, c.badPosition, std::numeric_limits<float>::quiet_NaN());
        process (processor, block);

        int nonFinite = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                nonFinite += std::isfinite (block.getSample (ch, i)) ? 0 : 1;
        // Counting the bad outputs, rather than stopping at the first, reports how many were lost.
        EXPECT_EQ (nonFinite, 0);
    }
}
