// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FrameworkStandalone.h"
#include "SettingsKeeper.h"

namespace tarvik::standalone
{
/** The standalone program: the framework's standalone window around the pedal, with its
    settings kept on every change and on a quit request (window, SIGTERM, SIGINT, SIGHUP). */
class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<SettingsKeeper> keeper;   // refers to the window's holder: goes first
};
} // namespace tarvik::standalone
