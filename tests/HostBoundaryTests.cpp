// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's constant answers and its bus rule, in-process.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

// The processor reports only one program. Any index, including a negative or out-of-range one,
// leaves the current program at 0, and its name stays empty even after a rename.
TEST (HostBoundary, AnswersAsAnAudioEffectWithOneUnnamedProgram)
{
    TarvikAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tarvik");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    for (auto index : { 0, 1, -1, 7 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
        processor.changeProgramName (index, "renamed");
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }
}

TEST (HostBoundary, DeclaresOneStereoInputAndOutputBusThatCannotBeAddedOrRemoved)
{
    TarvikAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    for (auto isInput : { true, false })
    {
        // Not null-checked, because both bus counts were asserted to be exactly 1 above.
        const auto* bus = processor.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabled());
        EXPECT_FALSE (processor.canAddBus (isInput));
        EXPECT_FALSE (processor.canRemoveBus (isInput));
    }
}

namespace
{
// A pair of input and output bus layouts, with whether isBusesLayoutSupported must accept them. An
// empty array means no bus at all.
struct LayoutCase
{
    const char* name;
    juce::Array<juce::AudioChannelSet> inputs, outputs;
    bool accepted;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BusRule : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (BusRule, AcceptsOnlyEqualMonoOrStereoMainBuses)
{
    const auto& c = GetParam();
    TarvikAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = c.inputs;
    layout.outputBuses = c.outputs;
    // Each case uses a fresh processor, so an earlier verdict cannot carry over.
    EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted);
}

using Set = juce::AudioChannelSet;

// Mono and stereo pass only when input and output match, and disabled, absent, discrete,
// single-channel and surround layouts are refused. The last case shows that only the first bus on
// each side is judged: a mono second input and a surround second output still pass.
INSTANTIATE_TEST_SUITE_P (
    Layouts,
    BusRule,
    ::testing::Values (
        LayoutCase { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
        LayoutCase { "mono to mono", { Set::mono() }, { Set::mono() }, true },
        LayoutCase { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        LayoutCase { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        LayoutCase { "disabled input to stereo", { Set::disabled() }, { Set::stereo() }, false },
        LayoutCase { "absent input to mono", {}, { Set::mono() }, false },
        LayoutCase { "stereo to disabled output", { Set::stereo() }, { Set::disabled() }, false },
        LayoutCase { "disabled both", { Set::disabled() }, { Set::disabled() }, false },
        LayoutCase { "absent both", {}, {}, false },
        LayoutCase { "two discrete channels", { Set::discreteChannels (2) }, { Set::discreteChannels (2) }, false },
        LayoutCase { "left alone", { Set::channelSetWithChannels ({ Set::left }) }, { Set::channelSetWithChannels ({ Set::left }) }, false },
        LayoutCase { "5.1 surround", { Set::create5point1() }, { Set::create5point1() }, false },
        LayoutCase { "first bus decides", { Set::stereo(), Set::mono() }, { Set::stereo(), Set::create5point1() }, true }),
    [] (const auto& paramInfo)
    {
        // Keeps only letters and digits, as googletest case names require: "5.1 surround" becomes
        // "51surround" and "stereo to stereo" becomes "stereotostereo".
        auto name = juce::String (paramInfo.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        return name.toStdString();
    });
