// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <juce_core/juce_core.h>

namespace tarvik::standalone
{
CommandLineRequest parseCommandLine (int argc, const char* const* argv)
{
    using Action = CommandLineRequest::Action;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];

        if (argument == "--help" || argument == "-h")
            return { Action::help, {} };
        if (argument == "--version")
            return { Action::version, {} };

        // The first word that is not ours ends the run: a window opened with an option
        // ignored would look as if it had been taken.
        return { Action::refuse, argument.rfind ("-", 0) == 0
                                     ? "tarvik: unknown option '" + argument + "' (see tarvik --help)"
                                     : "tarvik: takes no arguments, got '" + argument + "' (see tarvik --help)" };
    }
    return {};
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
