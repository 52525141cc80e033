// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread processes while the message thread turns knobs and a host thread saves and
// restores state. Run under ThreadSanitizer (the tsan preset) this must report no race.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (Concurrency, ProcessingRacesWithNothingTheOtherThreadsDo)
{
    TarvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };

    // The audio thread processes 3000 blocks of random input in [-0.5, 0.5) and records any
    // non-finite sample. Clearing running when it finishes ends the other two loops.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (int b = 0; b < 3000; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);

            processor.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        allFinite = false;
        }
        running = false;
    });

    std::thread host ([&]
    {
        const unsigned char chunk[] = { 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F };
        juce::MemoryBlock saved;
        while (running)
        {
            // Each pass restores a fixed state, then saves into an emptied block. Restore and save
            // thus run against the audio thread for as long as it processes.
            processor.setStateInformation (chunk, sizeof chunk);
            saved.reset();
            processor.getStateInformation (saved);
        }
    });

    int turn = 0;
    while (running)
    {
        // The main thread plays the message thread. turn cycles 0 to 99, so drive and level sweep
        // 0 to 1, tone sweeps the other way, and the switch flips every pass.
        const auto value = (float) (turn++ % 100) / 99.0f;
        processor.setDrive (value);
        processor.setTone (1.0f - value);
        processor.setLevel (value);
        processor.effectOn = ! processor.effectOn.load();
    }

    audio.join();
    host.join();
    EXPECT_TRUE (allFinite.load());
}
