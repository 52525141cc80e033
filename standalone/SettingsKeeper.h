// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FrameworkStandalone.h"

// Keeps the settings file up to date while the standalone runs. A message-thread timer copies
// the pedal's state, the audio device setup, the input mute and the window's position into the
// settings ten times a second; the properties file takes only values that differ, and writes
// itself half a second after the last change. During a long drag it is written at least every
// two seconds. The audio thread is not involved: the pedal's state is read through its public
// state call.
namespace tarvik::standalone
{
class SettingsKeeper : private juce::Timer
{
public:
    SettingsKeeper (juce::StandalonePluginHolder& holder, juce::PropertiesFile& settings, const juce::Component& window);
    ~SettingsKeeper() override;

    /** Copies the current settings and writes the file now if they changed. Message thread. */
    void saveNow();

private:
    void timerCallback() override;
    void copySettings();

    juce::StandalonePluginHolder& holder;
    juce::PropertiesFile& settings;
    const juce::Component& window;
    juce::uint32 unsavedSince = 0;   // ms counter when the file first fell behind; 0 when current
};
} // namespace tarvik::standalone
