// SPDX-License-Identifier: GPL-3.0-or-later
// The standalone's entry point: the command line and the display are checked before the
// framework starts, so that neither needs a window and a missing display is not a crash.
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "QuitSignals.h"
#include "StandaloneApp.h"

#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new tarvik::standalone::StandaloneApp(); }

int main (int argc, char* argv[])
{
    using namespace tarvik::standalone;
    using Action = CommandLineRequest::Action;

    auto request = parseCommandLine (argc, argv);
    switch (request.action)
    {
        case Action::help:    std::cout << helpText(); return 0;
        case Action::version: std::cout << versionLine() << std::endl; return 0;
        case Action::refuse:  std::cerr << request.message << std::endl; return 2;
        case Action::run:     break;
    }

    if (! canOpenDisplay())
    {
        std::cerr << "tarvik: cannot open the X display '" << displayName()
                  << "'; the pedal needs a graphical session (set DISPLAY)" << std::endl;
        return 1;
    }

    // From here a quit signal waits for the message loop instead of killing the process.
    quitSignals::install();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
