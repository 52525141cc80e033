// The built VST3 as the framework's own VST3 host sees it.
#include "HostState.h"
#include "TestHosting.h"

#include <gtest/gtest.h>

using namespace tarvik::test;

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (HostedVst3, ShowsOnlyTheFrameworksBypassParameter)
{
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Tarvik");
    ASSERT_EQ (plugin->getParameters().size(), 1);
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

    const auto chunk = makeChunk (0.25f, 0.75f, 1.0f, 0.0f);
    first->setStateInformation (tarvik::host::vst3HostStateForChunk (chunk).getData(), (int) tarvik::host::vst3HostStateForChunk (chunk).getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto savedComponent = tarvik::host::vst3ComponentBytes (saved);
    ASSERT_GE (savedComponent.getSize(), chunk.getSize());
    EXPECT_EQ (juce::MemoryBlock (savedComponent.getData(), 16), chunk) << "the chunk comes first";

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (juce::MemoryBlock (tarvik::host::vst3ComponentBytes (restored).getData(), 16), chunk);
}
