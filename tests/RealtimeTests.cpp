// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread must not allocate: every heap allocation made while processBlock runs is
// counted, through the global operator new and malloc itself.
#include "PluginProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

using tarvik::test::AllocationCounter;

TEST (Realtime, CounterSeesAllocationsOfBothKinds)
{
    {
        AllocationCounter counter;
        std::vector<int> values ((size_t) counter.count() + 100, 1); // operator new
        EXPECT_GE (counter.count(), 1);
        EXPECT_EQ (values.size(), 100u);
    }
    {
        AllocationCounter counter;
        juce::AudioBuffer<float> buffer (2, (int) counter.count() + 300); // the framework's HeapBlock
        EXPECT_GE (counter.count(), 1);
        EXPECT_EQ (buffer.getNumSamples(), 300);
    }
}

TEST (Realtime, ProcessBlockAllocatesNothingAtAnyBlockSize)
{
    struct Case
    {
        double rate;
        int channels, prepared;
    };
    const Case cases[] = { { 44100.0, 2, 512 }, { 48000.0, 1, 64 }, { 96000.0, 2, 2048 }, { 192000.0, 2, 8192 } };

    for (const auto& c : cases)
    {
        TarvikAudioProcessor processor;
        if (c.channels == 1)
        {
            ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
        }
        processor.prepareToPlay (c.rate, c.prepared);

        // Buffers belong to the host and are made before counting starts.
        const int sizes[] = { 0, 1, 13, c.prepared / 2, c.prepared, c.prepared * 3 + 7 };
        juce::OwnedArray<juce::AudioBuffer<float>> blocks;
        for (auto size : sizes)
        {
            auto* block = blocks.add (new juce::AudioBuffer<float> (c.channels, size));
            juce::Random random (size);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < size; ++i)
                    block->setSample (ch, i, random.nextFloat() - 0.5f);
        }
        juce::MidiBuffer midi;

        AllocationCounter counter;
        for (int round = 0; round < 200; ++round)
        {
            // Settings change between blocks, as a user turning knobs would.
            processor.setDrive ((float) (round % 11) / 10.0f);
            processor.setTone ((float) (round % 7) / 6.0f);
            processor.setLevel ((float) (round % 5) / 4.0f);
            processor.effectOn = round % 13 != 0;

            for (auto* block : blocks)
                processor.processBlock (*block, midi);
        }
        EXPECT_EQ (counter.count(), 0) << c.rate << " Hz, " << c.channels << " channels, prepared " << c.prepared;
    }
}
