// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandaloneApp.h"

#include "FirstStartDevice.h"
#include "QuitSignals.h"
#include "SettingsFile.h"

namespace tarvik::standalone
{
void StandaloneApp::initialise (const juce::String&)
{
    auto options = settingsOptions();
    checkSettingsFile (options.getDefaultFile());
    appProperties.setStorageParameters (options);
    auto* settings = appProperties.getUserSettings();
    chooseJackOnFirstStart (*settings);

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings, false);
    mainWindow->setVisible (true);

    keeper = std::make_unique<SettingsKeeper> (*mainWindow->pluginHolder, *settings, *mainWindow);

    // The framework has put its own Ctrl-C handler in place by now (one that quits without
    // saving the pedal); ours replaces it.
    quitSignals::install();
    quitSignals::listen ([this] { systemRequestedQuit(); });
}

void StandaloneApp::shutdown()
{
    quitSignals::stopListening();
    keeper = nullptr;
    mainWindow = nullptr;   // saves the window position and the device setup
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (keeper != nullptr)
        keeper->saveNow();

    // As the framework's standalone does: an open dialog closes first, then the quit.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}
} // namespace tarvik::standalone
