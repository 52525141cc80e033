// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What the standalone's command line asks for. Parsed before the framework starts, so that
// --help, --version and a mistyped option need neither a display nor an audio device.
namespace tarvik::standalone
{
struct CommandLineRequest
{
    enum class Action { run, help, version, refuse };

    Action action = Action::run;
    std::string message;   // for refuse: the one line to print
};

CommandLineRequest parseCommandLine (int argc, const char* const* argv);

/** The --help text, one line per option. */
std::string helpText();

/** "Tarvik 1.0.0". */
std::string versionLine();
} // namespace tarvik::standalone
