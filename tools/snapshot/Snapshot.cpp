// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-snapshot [--scale S] out.png [width height]
//
// Renders the plug-in's editor, as a host would open it on a fresh processor, to a PNG. Works
// without a display; without a size the editor keeps the size it chose itself. --scale 2 draws
// it at twice the pixels per point, as a VST3 bundle's "_snapshot_2.0x.png" is.
#include "EditorSnapshot.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: tarvik-snapshot [--scale S] out.png [width height]\n";
    return 2;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    float scale = 1.0f;

    if (argc >= 3 && juce::String (argv[1]) == "--scale")
    {
        scale = juce::String (argv[2]).getFloatValue();

        if (! (scale > 0.0f && scale <= 8.0f))
            return usage();

        argc -= 2;
        argv += 2;
    }

    if (argc != 2 && argc != 4)
        return usage();

    juce::ScopedJuceInitialiser_GUI framework;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    std::optional<juce::Rectangle<int>> size;

    if (argc == 4)
    {
        const auto width = juce::String (argv[2]).getIntValue();
        const auto height = juce::String (argv[3]).getIntValue();

        if (width <= 0 || height <= 0)
            return usage();

        size = juce::Rectangle<int> (width, height);
    }

    const auto image = tarvik::host::snapshotEditor (nullptr, size, scale);

    if (! writePng (image, file))
    {
        std::cerr << "tarvik-snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
