// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-picture-decoding: how long the 304 pictures take to decode, for choosing their encoding.
//
//   tarvik-picture-decoding [DIR] [--runs N]
//
// Reads knob_000.png .. knob_300.png, pedal_off.png, pedal_on.png and background.png from DIR
// (default: the pictures embedded in this build), then prints their total size, the fastest of
// N runs (default 7) of decoding them all through the framework's image formats, as the editor
// does, and of the inflate yardstick: zlib's inflate of their image-data streams alone.
#include "PictureDecoding.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
using namespace tarvik::bench;

juce::StringArray pictureNames()
{
    juce::StringArray names;
    for (int i = 0; i <= 300; ++i)
        names.add ("knob_" + juce::String (i).paddedLeft ('0', 3) + ".png");
    names.addArray ({ "pedal_off.png", "pedal_on.png", "background.png" });
    return names;
}

template <typename Timing>
double fastestOf (int runs, Timing&& timing)
{
    auto fastest = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i)
    {
        const auto ms = timing();
        if (ms < 0.0)
            return -1.0;
        fastest = std::min (fastest, ms);
    }
    return fastest;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::String directory;
    int runs = 7;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max (1, juce::String (argv[++i]).getIntValue());
        else if (! arg.startsWith ("-") && directory.isEmpty())
            directory = arg;
        else
        {
            std::fprintf (stderr, "usage: tarvik-picture-decoding [DIR] [--runs N]\n");
            return 2;
        }
    }

    std::vector<juce::MemoryBlock> files;
    std::vector<Picture> pictures;

    if (directory.isEmpty())
    {
        pictures = embeddedPictures();
    }
    else
    {
        for (const auto& name : pictureNames())
        {
            files.emplace_back();
            if (! juce::File::getCurrentWorkingDirectory().getChildFile (directory).getChildFile (name).loadFileAsData (files.back()))
            {
                std::fprintf (stderr, "tarvik-picture-decoding: cannot read %s/%s\n", directory.toRawUTF8(), name.toRawUTF8());
                return 1;
            }
        }
        for (const auto& file : files)
            pictures.push_back ({ file.getData(), file.getSize() });
    }

    size_t bytes = 0;
    for (const auto& picture : pictures)
        bytes += picture.size;

    const auto decode = fastestOf (runs, [&] { return decodeThroughFrameworkMs (pictures); });
    const auto inflate = fastestOf (runs, [&] { return inflateImageDataMs (pictures, InflateOutput::reused); });
    if (decode < 0.0 || inflate < 0.0)
    {
        std::fprintf (stderr, "tarvik-picture-decoding: a picture did not decode\n");
        return 1;
    }

    std::printf ("bytes %zu decode_ms %.1f inflate_ms %.1f\n", bytes, decode, inflate);
    return 0;
}
