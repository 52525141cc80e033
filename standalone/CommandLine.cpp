// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <juce_core/juce_core.h>

namespace tarvik::standalone
{
CommandLineRequest parseCommandLine (int argc, const char* const* argv)
{
    using Action = CommandLineRequest::Action;

    if (argc < 2)
        return {};

    // Only the first word counts: each request ends the program, and anything not ours is
    // refused, since a window opened with an option ignored would look as if it had been taken.
    const std::string argument = argv[1];
    if (argument == "--help" || argument == "-h")
        return { Action::help, {} };
    if (argument == "--version")
        return { Action::version, {} };

    return { Action::refuse, argument.rfind ("-", 0) == 0
                                 ? "tarvik: unknown option '" + argument + "' (see tarvik --help)"
                                 : "tarvik: takes no arguments, got '" + argument + "' (see tarvik --help)" };
}

std::string helpText()
{
    return "Usage: tarvik [--help | --version]\n"
           "Opens the Tarvik overdrive pedal in a window and plays the audio device's input through it.\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "Knobs, footswitch and audio setup are kept in ~/.config/" JucePlugin_Name ".settings, saved as they change.\n"
           "SIGTERM, SIGINT and SIGHUP save and quit; a second SIGINT while quitting ends at once.\n"
           "Exit status: 0 on a normal quit, 1 without an X display, 2 for a wrong command line.\n";
}

std::string versionLine()
{
    return JucePlugin_Name " " JucePlugin_VersionString;
}
} // namespace tarvik::standalone
