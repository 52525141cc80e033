// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsKeeper.h"

namespace tarvik::standalone
{
namespace
{
// Ten polls a second; each one copies the settings and decides whether a forced write is due.
constexpr int pollMilliseconds = 100;
// The properties file saves itself half a second after its last change, so a value that changes at
// every poll would never be written. Once the file has been behind this long, about twenty polls,
// the timer writes it itself.
constexpr juce::uint32 longestUnsavedMilliseconds = 2000;
} // namespace

SettingsKeeper::SettingsKeeper (juce::StandalonePluginHolder& h, juce::PropertiesFile& s, const juce::Component& w)
    : holder (h), settings (s), window (w)
{
    startTimer (pollMilliseconds);
}

SettingsKeeper::~SettingsKeeper() { stopTimer(); }

void SettingsKeeper::copySettings()
{
    holder.savePluginState();
    holder.saveAudioDeviceState();

    // The keys the framework's window writes when it closes and reads when it opens.
    settings.setValue ("windowX", window.getX());
    settings.setValue ("windowY", window.getY());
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
