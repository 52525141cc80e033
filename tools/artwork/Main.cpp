// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the plug-in's artwork: 301 knob frames, two pedal faces and the background, written as
// the PNG files that resources/ embeds, and a contact sheet for review. Deterministic: the same
// program and fonts give the same bytes.

#include "Background.h"
#include "ContactSheet.h"
#include "Icon.h"
#include "Knob.h"
#include "Pedal.h"
#include "Png.h"
#include "Reencode.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

using namespace artwork;

namespace
{
    // main prints this and exits with status 2 on any unknown or incomplete option.
    void usage()
    {
        std::fprintf (stderr,
                      "usage: tarvik-artwork [--out DIR] [--contact-sheet FILE.png] [--icons DIR]\n"
                      "                      [--jobs N] [--reencode DIR] [--filters NAME] [--level N]\n"
                      "  --out DIR              write knob_000.png .. knob_300.png, pedal_off.png,\n"
                      "                         pedal_on.png and background.png into DIR\n"
                      "  --contact-sheet FILE   write a review sheet of frames 0, 75, 150, 225, 300\n"
                      "                         and both pedal faces\n"
                      "  --icons DIR            write the application icon, the lit pedal with its\n"
                      "                         knobs, as DIR/48x48/apps/tarvik.png and 256x256\n"
                      "  --jobs N               render on N threads (default: all cores)\n"
                      "  --reencode DIR         do not render: rewrite the pictures in DIR into --out\n"
                      "                         with the chosen encoding, the same samples checked\n"
                      "  --filters NAME         row filter: none, sub, up, average, paeth or adaptive\n"
                      "  --level N              zlib level, 0 to 9\n");
    }

    /** Runs tasks 0 .. count-1 on `jobs` threads; each task writes only its own slot. */
    void runParallel (int count, int jobs, const std::function<void (int)>& task)
    {
        // Workers claim task indexes from this shared counter until it passes count. A slow task
        // therefore holds up only its own thread. The task is held by reference, so every worker
        // is joined before returning.
        std::atomic<int> next { 0 };
        std::vector<std::thread> workers;

        // All `jobs` threads start even when there are fewer tasks than threads. The spare threads
        // find the counter past count and finish at once.
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back ([&] { for (int i; (i = next++) < count;) task (i); });

        for (auto& w : workers)
            w.join();
    }

    // Zero-pads to three digits, so frame 7 is written as knob_007.png.
    std::string knobFileName (int frame)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "knob_%03d.png", frame);
        return name;
    }

    // Without allFrames, only the contact sheet's and the assembled pedal's frames are drawn. The
    // other slots stay default-constructed images.
    Artwork render (bool allFrames, int jobs)
    {
        Artwork art;
        art.knobFrames.resize (knobFrameCount);

        std::vector<int> frames;
        for (int i = 0; i < knobFrameCount; ++i)
            if (allFrames || std::find (std::begin (contactSheetFrames), std::end (contactSheetFrames), i) != std::end (contactSheetFrames)
                || std::find (std::begin (assembledPedalFrames), std::end (assembledPedalFrames), i) != std::end (assembledPedalFrames))
                frames.push_back (i);

        // The three big pictures first, so that they do not end up alone on one thread at the end.
        const auto count = (int) frames.size() + 3;
        // Tasks 0 to 2 are the large pictures. Task t ≥ 3 renders frames[t − 3], so task 3 draws
        // frames[0]. Each task assigns a different member or slot, so no lock is taken.
        runParallel (count, jobs, [&] (int task)
        {
            switch (task)
            {
                case 0:  art.pedalOff = renderPedalFace (Lamp::dark); break;
                case 1:  art.pedalOn = renderPedalFace (Lamp::lit); break;
                case 2:  art.background = renderBackground(); break;
                default: art.knobFrames[(size_t) frames[(size_t) task - 3]] = renderKnobFrame (frames[(size_t) task - 3]); break;
            }
        });

        return art;
    }

    void writeAll (const Artwork& art, const std::string& directory, const PngSettings& settings, int jobs)
    {
        // Encoding runs in parallel, each task into its own buffer. The files are then written one
        // after another in frame order.
        std::vector<std::vector<uint8_t>> knobFiles (knobFrameCount);
        runParallel (knobFrameCount, jobs, [&] (int i)
        {
            // Every frame is encoded here, which is why render is asked for all frames whenever
            // --out is given.
            knobFiles[(size_t) i] = encodePng (toRgba8 (art.knobFrames[(size_t) i]), knobFrameSize, knobFrameSize, 8, settings);
        });

        size_t knobBytes = 0;
        for (int i = 0; i < knobFrameCount; ++i)
        {
            writeFile (directory + "/" + knobFileName (i), knobFiles[(size_t) i]);
            knobBytes += knobFiles[(size_t) i].size();
        }

        const auto off = encodePng (toRgba8 (art.pedalOff), pedalWidth, pedalHeight, 8, settings);
        const auto on = encodePng (toRgba8 (art.pedalOn), pedalWidth, pedalHeight, 8, settings);
        // The background keeps 16 bits per channel. The knobs and pedal faces are cut to 8.
        const auto background = encodePng (toRgba16 (art.background), backgroundWidth, backgroundHeight, 16, settings);
        writeFile (directory + "/pedal_off.png", off);
        writeFile (directory + "/pedal_on.png", on);
        writeFile (directory + "/background.png", background);

        // The sizes of the smallest and largest knob file are only reported, not used.
        const auto smallest = std::min_element (knobFiles.begin(), knobFiles.end(), [] (auto& a, auto& b) { return a.size() < b.size(); });
        const auto largest = std::max_element (knobFiles.begin(), knobFiles.end(), [] (auto& a, auto& b) { return a.size() < b.size(); });
        std::printf ("knob frames: %zu bytes (%zu to %zu each)\n", knobBytes, smallest->size(), largest->size());
        std::printf ("pedal_off: %zu, pedal_on: %zu, background: %zu bytes\n", off.size(), on.size(), background.size());
        std::printf ("total: %zu bytes in %d files\n", knobBytes + off.size() + on.size() + background.size(), knobFrameCount + 3);
    }
}

int main (int argc, char** argv)
{
    std::string outDirectory, sheetFile, iconDirectory, reencodeDirectory;
    PngSettings settings;
    // hardware_concurrency may return 0 when it cannot tell, so at least one thread is used.
    int jobs = (int) std::max (1u, std::thread::hardware_concurrency());

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Checks that a value follows before argv[++i] reads it. An option given last without its
        // value falls through to usage.
        const auto hasValue = i + 1 < argc;

        if (arg == "--out" && hasValue)                 outDirectory = argv[++i];
        else if (arg == "--contact-sheet" && hasValue)  sheetFile = argv[++i];
        else if (arg == "--icons" && hasValue)          iconDirectory = argv[++i];
        else if (arg == "--jobs" && hasValue)           jobs = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--reencode" && hasValue)       reencodeDirectory = argv[++i];
        else if (arg == "--level" && hasValue)          settings.level = std::clamp (std::atoi (argv[++i]), 0, 9);
        else if (arg == "--filters" && hasValue && filtersNamed (argv[i + 1]))
            settings.filters = *filtersNamed (argv[++i]);
        else { usage(); return 2; }
    }

    // Re-encoding needs both directories and skips rendering entirely. Given without --out,
    // --reencode is ignored, and the rendering path below takes over.
    if (! reencodeDirectory.empty() && ! outDirectory.empty())
    {
        try
        {
            return reencodeArtwork (reencodeDirectory, outDirectory, settings, jobs) ? 0 : 1;
        }
        catch (const std::exception& e)
        {
            std::fprintf (stderr, "tarvik-artwork: %s\n", e.what());
            return 1;
        }
    }

    // No output was asked for, which is treated as a usage error.
    if (outDirectory.empty() && sheetFile.empty() && iconDirectory.empty())
    {
        usage();
        return 2;
    }

    try
    {
        // Every knob frame is drawn only when --out will write them all. The sheet and the icons
        // need just a few.
        const auto art = render (! outDirectory.empty(), jobs);

        if (! outDirectory.empty())
            writeAll (art, outDirectory, settings, jobs);

        if (! sheetFile.empty())
        {
            const auto sheet = renderContactSheet (art);
            // The sheet and the icons always use compactPng, whatever --filters and --level say.
            writeFile (sheetFile, encodePng (toRgba8 (sheet), sheet.width, sheet.height, 8, compactPng));
            std::printf ("contact sheet: %s\n", sheetFile.c_str());
        }

        if (! iconDirectory.empty())
        {
            const auto pedal = renderAssembledPedal (art);

            for (const auto size : iconSizes)
            {
                const auto name = std::to_string (size) + "x" + std::to_string (size);
                const auto icon = renderIcon (pedal, size);
                const auto file = iconDirectory + "/" + name + "/apps/tarvik.png";
                // Creates the nested size and apps directories before writing each icon into them.
                std::filesystem::create_directories (iconDirectory + "/" + name + "/apps");
                writeFile (file, encodePng (toRgba8 (icon), size, size, 8, compactPng));
                std::printf ("icon: %s\n", file.c_str());
            }
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "tarvik-artwork: %s\n", e.what());
        return 1;
    }

    return 0;
}
