// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The file that keeps the standalone's settings between runs: ~/.config/Tarvik.settings, as
// the framework's own standalone application names it. The framework's properties file
// replaces it atomically (a temporary file beside it, flushed with fsync, then rename(2)).
namespace tarvik::standalone
{
/** The framework standalone's options, saving half a second after the last change. */
juce::PropertiesFile::Options settingsOptions();

/** Before the settings are loaded: a file that cannot be read as settings is renamed to a
    ".broken" name beside it and one warning line goes to stderr, so that the start uses the
    defaults and the player's file is not overwritten. Also removes temporary files left by a
    write that a kill interrupted. Returns false when the file was set aside. */
bool checkSettingsFile (const juce::File& file);
} // namespace tarvik::standalone
