// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-settings-writer: rewrites the standalone's settings file without pause, through the
// same properties-file code and options the standalone saves with, alternating between two
// pedal states. The endings test kills it with SIGKILL at many moments and checks that the file
// always reads as one of the two: the replacement is atomic, never a torn file.
//   tarvik-settings-writer DRIVE_A DRIVE_B
#include "StandaloneSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <iostream>

using namespace tarvik::live;

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tarvik-settings-writer DRIVE_A DRIVE_B\n";
        return 2;
    }

    juce::PropertiesFile::Options options;
    options.applicationName = "Tarvik";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    juce::PropertiesFile settings (options);

    PedalSettings pedals[2];
    pedals[0].drive = std::stof (argv[1]);
    pedals[1].drive = std::stof (argv[2]);

    for (long i = 0;; ++i)
    {
        settings.setValue ("filterState", chunkFor (pedals[i % 2]).toBase64Encoding());
        if (! settings.save())
        {
            std::cerr << "cannot write " << options.getDefaultFile().getFullPathName() << "\n";
            return 1;
        }
        if (i == 1)
            std::cout << "writing" << std::endl;
    }
}
