// SPDX-License-Identifier: GPL-3.0-or-later
// Many instances of the built VST3 through the framework's own VST3 hosting: created, restored,
// prepared at many rates and layouts, fed, re-prepared and destroyed, several alive at a time.
#include "StressSupport.h"
#include "HostState.h"
#include "TestHosting.h"
#include "Vst3ModuleSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using namespace tarvik::test;

namespace
{
constexpr int instanceCount = 200;
constexpr size_t instancesAliveAtOnce = 8;

const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 1000.0, 22050.0, 192000.0, 1300000.0 };
const int maximumBlockSizes[] = { 512, 64, 1, 1024, 4096, 333 };
const float knobValues[] = { 0.0f, 0.5f, 1.0f, 0.25f, 0.9f };

bool isStereo (int instance) { return instance % 3 != 0; }

juce::AudioProcessor::BusesLayout matchingLayout (bool stereo)
{
    const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

/** Noise at full scale, then blocks of 0, 1 and an odd number of samples, and silence; fails the
    test on the first non-finite output sample. */
void feed (juce::AudioPluginInstance& plugin, int maximumBlockSize, int seed)
{
    juce::Random random (seed);
    juce::MidiBuffer midi;
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

    for (const auto size : { maximumBlockSize, 0, 1, juce::jmax (1, maximumBlockSize / 2) | 1, maximumBlockSize })
    {
        juce::AudioBuffer<float> block (channels, size);
        const auto silent = size == maximumBlockSize && random.nextBool();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
                block.setSample (c, i, silent ? 0.0f : random.nextFloat() * 2.0f - 1.0f);

        plugin.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << "block of " << size << ", channel " << c << ", sample " << i;
    }
}
} // namespace

TEST (Stress, TwoHundredHostedInstancesLiveTheirWholeLivesWithoutLeaks)
{
    std::deque<std::unique_ptr<juce::AudioPluginInstance>> alive;
    // Hosts also ask the compatibility class now and then, which builds a processor of its own.
    LoadedVst3Module module;
    ASSERT_NE (module.factory(), nullptr);

    for (int n = 0; n < instanceCount; ++n)
    {
        SCOPED_TRACE ("instance " + std::to_string (n));
        const auto rate = sampleRates[(size_t) n % std::size (sampleRates)];
        const auto blockSize = maximumBlockSizes[(size_t) n % std::size (maximumBlockSizes)];

        auto plugin = loadBuiltVst3 (rate, blockSize);
        ASSERT_NE (plugin, nullptr);

        const auto knob = [n] (int k) { return knobValues[(size_t) (n + k) % std::size (knobValues)]; };
        const auto state = tarvik::host::vst3HostStateForChunk (makeChunk (knob (0), knob (1), knob (2), n % 7 == 6 ? 0.0f : 1.0f));
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        ASSERT_TRUE (plugin->setBusesLayout (matchingLayout (isStereo (n))));
        plugin->prepareToPlay (rate, blockSize);
        feed (*plugin, blockSize, n);

        // Every fourth one changes its layout and rate in mid-life, as a host reconfiguring a track.
        if (n % 4 == 3)
        {
            plugin->releaseResources();
            ASSERT_TRUE (plugin->setBusesLayout (matchingLayout (! isStereo (n))));
            const auto otherRate = sampleRates[(size_t) (n + 3) % std::size (sampleRates)];
            plugin->prepareToPlay (otherRate, blockSize);
            feed (*plugin, blockSize, n + 1000);
        }

        if (n % 10 == 5)
        {
            const auto answer = askForCompatibility (*module.factory());
            EXPECT_EQ (answer.json, "[]");
            EXPECT_EQ (answer.referencesLeftOnRelease, 0u);
            feed (*plugin, blockSize, n + 3000);
        }

        alive.push_back (std::move (plugin));

        if (alive.size() > instancesAliveAtOnce)
        {
            // The oldest gets one more turn while the others are alive, then goes.
            feed (*alive.front(), alive.front()->getBlockSize(), n + 2000);
            alive.front()->releaseResources();
            alive.pop_front();
        }
    }

    alive.clear();
    EXPECT_FALSE (leakCheckFindsLeaks());
}
