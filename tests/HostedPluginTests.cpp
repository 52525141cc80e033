// SPDX-License-Identifier: GPL-3.0-or-later
// The built VST3 as the framework's own VST3 host sees it.
#include "HostState.h"
#include "TestHosting.h"
#include "Vst3ModuleSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tarvik::test;

namespace
{
// Builds a layout with one input bus and one output bus, the same bus count the hosted instance
// reports. checkBusesLayoutSupported then judges only the pair of channel sets.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** Restores the chunk, prepares, and plays the same noise through the instance block by block;
    returns everything it put out. */
juce::AudioBuffer<float> playNoise (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk, int blocks, int blockSize)
{
    // The state goes in before prepareToPlay, so the instance starts playing with the chunk's
    // settings already in place.
    const auto state = tarvik::host::vst3HostStateForChunk (chunk);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    plugin.prepareToPlay (48000.0, blockSize);

    // The fixed seed gives every call the same noise. Two instances restored from one chunk can
    // therefore be compared sample for sample.
    juce::Random random (7);
    juce::MidiBuffer midi;
    // Holds blocks * blockSize samples per channel. For example, 200 blocks of 256 give 51200.
    juce::AudioBuffer<float> output (2, blocks * blockSize);
    // One buffer is reused for every block and processBlock works in place. Each block's result is
    // copied into output before the next block's noise overwrites it.
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);

        // The MIDI buffer stays empty, since the instance neither accepts nor produces MIDI.
        plugin.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }

    plugin.releaseResources();
    return output;
}
} // namespace

// The hosted instance must expose exactly one parameter, the bypass supplied by the framework, and
// no latency, MIDI or double precision.
TEST (HostedVst3, ShowsOnlyTheFrameworksBypassParameter)
{
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Tarvik");
    ASSERT_EQ (plugin->getParameters().size(), 1);
    // Asks for up to 100 characters so the name comes back unshortened.
    EXPECT_EQ (plugin->getParameters()[0]->getName (100), "Bypass");
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
}

TEST (HostedVst3, OffersStereoByDefaultAndAcceptsOnlyMatchingMonoOrStereo)
{
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // Disabled buses are expressed to a VST3 plug-in as deactivated ones, which the framework's
    // client always accepts; the in-process tests cover those.
    const Case cases[] = { { stereo, stereo, true },
                           { mono, mono, true },
                           { mono, stereo, false },
                           { stereo, mono, false } };

    // Each failure is labelled with its layout, for example "Mono -> Stereo".
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST (HostedVst3, StateSavedFromOneInstanceRestoresIntoAFreshOne)
{
    auto first = loadBuiltVst3();
    auto second = loadBuiltVst3();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The chunk is 16 bytes long, because the first 16 saved component bytes are compared to it
    // with equality.
    const auto chunk = makeChunk (0.25f, 0.75f, 1.0f, 0.0f);
    // Each vst3HostStateForChunk call builds its own block. Both temporaries live until the end of
    // the statement, so the data pointer stays valid while setStateInformation reads it.
    first->setStateInformation (tarvik::host::vst3HostStateForChunk (chunk).getData(), (int) tarvik::host::vst3HostStateForChunk (chunk).getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    // The component part may carry more bytes after the chunk, hence the size check is at least,
    // not equal.
    const auto savedComponent = tarvik::host::vst3ComponentBytes (saved);
    ASSERT_GE (savedComponent.getSize(), chunk.getSize());
    EXPECT_EQ (juce::MemoryBlock (savedComponent.getData(), 16), chunk) << "the chunk comes first";

    // The whole saved host state, not only the chunk, goes into the fresh instance. The round trip
    // therefore covers the full state format.
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (juce::MemoryBlock (tarvik::host::vst3ComponentBytes (restored).getData(), 16), chunk);
}

TEST (HostedVst3, CompatibilityQueriesWhilePlayingLeaveTheRunningInstanceUntouched)
{
    // 200 blocks of 256 samples is 51200 samples, a little over a second at 48 kHz, which gives
    // the other thread room for many queries.
    constexpr int blocks = 200;
    constexpr int blockSize = 256;
    const auto chunk = makeChunk (0.8f, 0.3f, 0.7f, 1.0f);

    auto undisturbed = loadBuiltVst3();
    auto queried = loadBuiltVst3();
    ASSERT_NE (undisturbed, nullptr);
    ASSERT_NE (queried, nullptr);
    // Reference output from an instance with no queries running alongside it.
    const auto expected = playNoise (*undisturbed, chunk, blocks, blockSize);

    // A host's other thread asks the module's compatibility class, over and over, while this one
    // plays: each query builds and destroys a processor of its own in the same module.
    LoadedVst3Module module;
    ASSERT_NE (module.factory(), nullptr);
    // started keeps this thread from playing before the query thread runs, so playing overlaps the
    // queries. stop ends the loop once playing is done.
    std::atomic<bool> started { false }, stop { false };
    std::atomic<int> queries { 0 }, wrongAnswers { 0 };
    std::thread hostThread ([&]
    {
        started = true;
        // The do-while makes at least one query even if stop is already set, which the later check
        // on queries relies on.
        do
        {
            const auto answer = askForCompatibility (*module.factory());
            // A correct answer is kResultTrue, an empty JSON array, and no references left once
            // released.
            if (answer.queryResult != Steinberg::kResultTrue || answer.json != "[]" || answer.referencesLeftOnRelease != 0)
                ++wrongAnswers;
            ++queries;
        } while (! stop);
    });

    while (! started)
        std::this_thread::yield();

    const auto played = playNoise (*queried, chunk, blocks, blockSize);
    stop = true;
    hostThread.join();

    EXPECT_GT (queries.load(), 0);
    EXPECT_EQ (wrongAnswers.load(), 0);

    // Same seed and same chunk must give bit-identical output. ASSERT stops at the first differing
    // sample instead of reporting thousands.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (played.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;

    juce::MemoryBlock saved;
    queried->getStateInformation (saved);
    // The queried instance's state still leads with the restored chunk after playing.
    EXPECT_EQ (juce::MemoryBlock (tarvik::host::vst3ComponentBytes (saved).getData(), 16), chunk);
}
