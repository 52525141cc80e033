// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include <iostream>

namespace tarvik::standalone
{
namespace
{
// A temporary file older than this cannot belong to a write still going on in another copy of
// the program (a write takes milliseconds).
const auto staleAfter = juce::RelativeTime::minutes (1);

void removeStaleTemporaryFiles (const juce::File& file)
{
    // The framework names them NAME_tempXXXXXXXX.EXT beside the file.
    auto pattern = file.getFileNameWithoutExtension() + "_temp*" + file.getFileExtension();
    auto now = juce::Time::getCurrentTime();
    for (auto& temporary : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, pattern))
        if (now - temporary.getLastModificationTime() > staleAfter)
            temporary.deleteFile();
}

juce::File brokenNameFor (const juce::File& file)
{
    auto broken = file.getSiblingFile (file.getFileName() + ".broken");
    return broken.exists() ? broken.getNonexistentSibling (false) : broken;
}
} // namespace

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    // A knob drag changes the settings many times a second; the file is written once it stops.
    options.millisecondsBeforeSaving = 500;
    return options;
}

bool checkSettingsFile (const juce::File& file)
{
    removeStaleTemporaryFiles (file);
    if (! file.exists())
        return true;

    // (Something else in its place, a folder say, could never be written either.)
    auto probeOptions = settingsOptions();
    probeOptions.doNotSave = true;
    if (file.existsAsFile() && juce::PropertiesFile (file, probeOptions).isValidFile())
        return true;

    auto broken = brokenNameFor (file);
    if (file.moveFileTo (broken))
        std::cerr << "tarvik: " << file.getFullPathName() << " is unreadable or corrupt; starting with the defaults"
                  << " (the file is kept as " << broken.getFullPathName() << ")" << std::endl;
    else
        std::cerr << "tarvik: " << file.getFullPathName() << " is unreadable or corrupt and cannot be moved aside;"
                  << " starting with the defaults" << std::endl;
    return false;
}
} // namespace tarvik::standalone
