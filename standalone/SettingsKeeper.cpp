// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsKeeper.h"

namespace tarvik::standalone
{
namespace
{
constexpr int pollMilliseconds = 100;
constexpr juce::uint32 longestUnsavedMilliseconds = 2000;
} // namespace

SettingsKeeper::SettingsKeeper (juce::StandalonePluginHolder& h, juce::PropertiesFile& s)
    : holder (h), settings (s)
{
    startTimer (pollMilliseconds);
}

SettingsKeeper::~SettingsKeeper() { stopTimer(); }

void SettingsKeeper::copySettings()
{
    holder.savePluginState();
    holder.saveAudioDeviceState();
}

void SettingsKeeper::saveNow()
{
    copySettings();
    settings.saveIfNeeded();
    unsavedSince = 0;
}

void SettingsKeeper::timerCallback()
{
    copySettings();

    if (! settings.needsToBeSaved())
    {
        unsavedSince = 0;
        return;
    }

    auto now = juce::Time::getMillisecondCounter();
    if (unsavedSince == 0)
        unsavedSince = now;
    else if (now - unsavedSince >= longestUnsavedMilliseconds)
        saveNow();
}
} // namespace tarvik::standalone
