// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tarvik::test
{
/** The host's side of the framework's channel for state that is not a parameter (VST3:
    IComponentHandler2::setDirty; LV2: state:StateChanged on the control output): how often it
    was told, and how often not on the message thread. */
struct StateChangeListener : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;

        ++heard;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++heardOffTheMessageThread;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    std::atomic<int> heard { 0 }, heardOffTheMessageThread { 0 };
};
} // namespace tarvik::test
