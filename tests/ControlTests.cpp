// SPDX-License-Identifier: GPL-3.0-or-later
// Control values, their laws, and how the derived settings reach the stages.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** Runs one empty block: the audio thread takes the published settings at block start. */
void runEmptyBlock (TarvikAudioProcessor& processor)
{
    // Zero samples keep audio out of these tests while the block start still runs.
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

TarvikAudioProcessor& prepared (TarvikAudioProcessor& processor)
{
    // At 48 kHz every tone cutoff of the law, up to 11000 Hz, stays below the rate cap of 0.45 *
    // 48000 = 21600 Hz.
    processor.prepareToPlay (48000.0, 512);
    return processor;
}
} // namespace

TEST (Controls, FreshProcessorHasDefaultsAndTheirStageSettings)
{
    TarvikAudioProcessor processor;

    EXPECT_TRUE (processor.effectOn.load());
    EXPECT_EQ (processor.drive.load(), 0.5f);
    EXPECT_EQ (processor.tone.load(), 0.5f);
    EXPECT_EQ (processor.level.load(), 0.5f);

    // The 0.5 defaults give their law values before any preparation or block: 10^(24 / 20) =
    // 15.849 for drive, 6000 Hz for tone and 0.5 for level.
    EXPECT_NEAR (processor.driveGain.getGainLinear(), 15.849f, 1e-3f);
    EXPECT_EQ (processor.toneLowPass1.getCutoffFrequency(), 6000.0f);
    EXPECT_EQ (processor.toneLowPass2.getCutoffFrequency(), 6000.0f);
    EXPECT_NEAR (processor.outputGain.getGainLinear(), 0.5f, 1e-6f);
    EXPECT_EQ (processor.inputHighPass.getCutoffFrequency(), 200.0f);
    EXPECT_EQ (processor.inputHighPass.getType(), juce::dsp::FirstOrderTPTFilterType::highpass);
    EXPECT_EQ (processor.toneLowPass1.getType(), juce::dsp::FirstOrderTPTFilterType::lowpass);
    EXPECT_EQ (processor.driveGain.getRampDurationSeconds(), 0.0);
    EXPECT_EQ (processor.outputGain.getRampDurationSeconds(), 0.0);
}

namespace
{
struct LawCase
{
    float value;
    float driveFactor, toneCutoff, levelFactor;
    // The tolerance is relative: it is multiplied by each expected factor, so 0 demands an exact
    // match.
    float tolerance;
};

void PrintTo (const LawCase& c, std::ostream* os) { *os << "control " << c.value; }

class ControlLaw : public ::testing::TestWithParam<LawCase>
{
};
} // namespace

TEST_P (ControlLaw, ControlOperationStoresTheValueAndItsStageTakesTheLawAtTheNextBlock)
{
    const auto& c = GetParam();
    TarvikAudioProcessor processor;
    prepared (processor);

    processor.setDrive (c.value);
    processor.setTone (c.value);
    processor.setLevel (c.value);

    // The value itself is kept exactly as given, even where the law limits it.
    EXPECT_EQ (std::isnan (processor.drive.load()), std::isnan (c.value));
    // NaN never equals itself, so the exact comparisons run only for other values; for NaN, the
    // check above is that it stayed NaN.
    if (! std::isnan (c.value))
    {
        EXPECT_EQ (processor.drive.load(), c.value);
        EXPECT_EQ (processor.tone.load(), c.value);
        EXPECT_EQ (processor.level.load(), c.value);
    }

    runEmptyBlock (processor);

    EXPECT_NEAR (processor.driveGain.getGainLinear(), c.driveFactor, c.driveFactor * c.tolerance);
    EXPECT_EQ (processor.toneLowPass1.getCutoffFrequency(), c.toneCutoff);
    EXPECT_EQ (processor.toneLowPass2.getCutoffFrequency(), c.toneCutoff);
    EXPECT_NEAR (processor.outputGain.getGainLinear(), c.levelFactor, c.levelFactor * c.tolerance);
}

// The drive factor is 10^(48 v / 20), 48 dB at full drive; for example v = 0.25 gives 10^0.6 =
// 3.9811. The tone cutoff is 1000 + 10000 v Hz, and the level factor is v itself.
INSTANTIATE_TEST_SUITE_P (
    Laws,
    ControlLaw,
    ::testing::Values (
        LawCase { 0.0f, 1.0f, 1000.0f, 0.0f, 0.0f },
        LawCase { 0.00001f, 1.0000553f, 1000.1f, 0.0f, 1e-6f },
        LawCase { 0.0001f, 1.0005528f, 1001.0f, 0.0001f, 1e-4f },
        LawCase { 0.25f, 3.9810717f, 3500.0f, 0.25f, 1e-5f },
        LawCase { 0.5f, 15.848932f, 6000.0f, 0.5f, 1e-5f },
        LawCase { 0.75f, 63.095734f, 8500.0f, 0.75f, 1e-5f },
        LawCase { 1.0f, 251.18864f, 11000.0f, 1.0f, 1e-5f },
        // Outside the knob range (only a restored state brings these) the laws see the
        // nearest end of the range, and NaN counts as 0.
        LawCase { -1.0f, 1.0f, 1000.0f, 0.0f, 0.0f },
        LawCase { 2.0f, 251.18864f, 11000.0f, 1.0f, 1e-5f },
        LawCase { std::numeric_limits<float>::infinity(), 251.18864f, 11000.0f, 1.0f, 1e-5f },
        LawCase { -std::numeric_limits<float>::infinity(), 1.0f, 1000.0f, 0.0f, 0.0f },
        LawCase { std::numeric_limits<float>::quiet_NaN(), 1.0f, 1000.0f, 0.0f, 0.0f }));

TEST (Controls, PublishedSettingsWaitForTheNextBlock)
{
    TarvikAudioProcessor processor;
    prepared (processor);

    processor.setDrive (1.0f);
    // setDrive computes the published gain at once on the calling thread; only the stage waits.
    EXPECT_NEAR (processor.getPublishedSettings().driveGain.load(), 251.18864f, 1e-3f);
    EXPECT_NEAR (processor.driveGain.getGainLinear(), 15.849f, 1e-3f) << "the audio thread's stage is not touched";

    runEmptyBlock (processor);
    EXPECT_NEAR (processor.driveGain.getGainLinear(), 251.18864f, 1e-3f);
}

TEST (Controls, RestoredStateReachesTheStagesWithoutAnEditor)
{
    TarvikAudioProcessor processor;
    prepared (processor);

    const unsigned char chunk[] = { 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F };
    // setStateInformation itself publishes the restored values, so one empty block is enough for
    // the stages to take them.
    processor.setStateInformation (chunk, sizeof chunk);
    runEmptyBlock (processor);

    EXPECT_NEAR (processor.driveGain.getGainLinear(), 3.981f, 1e-3f);
    EXPECT_EQ (processor.toneLowPass1.getCutoffFrequency(), 8500.0f);
    EXPECT_EQ (processor.toneLowPass2.getCutoffFrequency(), 8500.0f);
    EXPECT_NEAR (processor.outputGain.getGainLinear(), 1.0f, 1e-6f);
}

TEST (Controls, ToneCutoffStaysBelowNyquistAtLowSampleRates)
{
    struct Case
    {
        double rate;
        float tone;
        float expectedCutoff;
    };
    // The cutoff is capped at 0.45 times the rate: 7200 at 16000 Hz, 540 at 1200 Hz (below even
    // the 1000 Hz of tone 0) and 9922.5 at 22050 Hz. At 44100 Hz the cap of 19845 lies above the
    // law's 11000.
    const Case cases[] = { { 16000.0, 1.0f, 7200.0f }, { 1200.0, 0.0f, 540.0f }, { 22050.0, 1.0f, 9922.5f }, { 44100.0, 1.0f, 11000.0f } };

    for (const auto& c : cases)
    {
        TarvikAudioProcessor processor;
        processor.setTone (c.tone);
        // No block runs: prepareToPlay applies the capped cutoff itself.
        processor.prepareToPlay (c.rate, 64);
        EXPECT_FLOAT_EQ (processor.toneLowPass1.getCutoffFrequency(), c.expectedCutoff) << c.rate;
        EXPECT_FLOAT_EQ (processor.toneLowPass2.getCutoffFrequency(), c.expectedCutoff) << c.rate;

        // The limit follows the rate: a later preparation at a high rate lifts it again.
        processor.prepareToPlay (96000.0, 64);
        // At 96000 Hz the cap is 43200, so the plain law value returns.
        EXPECT_FLOAT_EQ (processor.toneLowPass1.getCutoffFrequency(), 1000.0f + 10000.0f * c.tone);
    }
}
