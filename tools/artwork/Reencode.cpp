// SPDX-License-Identifier: GPL-3.0-or-later
#include "Reencode.h"

#include "Knob.h"

#include <atomic>
#include <exception>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace artwork
{

std::optional<int> filtersNamed (const std::string& name)
{
    // Values are libpng row-filter bits; the match is exact and case-sensitive, and an unknown
    // name gives nullopt.
    static const std::pair<const char*, int> table[] {
        { "none", 0x08 }, { "sub", 0x10 }, { "up", 0x20 }, { "average", 0x40 }, { "paeth", 0x80 },
        { "adaptive", 0x08 | 0x10 | 0x20 | 0x40 | 0x80 },
    };

    for (const auto& [n, filters] : table)
        if (name == n)
            return filters;
    return std::nullopt;
}

bool reencodeArtwork (const std::string& sourceDirectory, const std::string& outDirectory,
                      const PngSettings& settings, int jobs)
{
    // Zero-padded frame names, e.g. frame 7 is knob_007.png, followed by the three full pictures.
    std::vector<std::string> names;
    for (int i = 0; i < knobFrameCount; ++i)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "knob_%03d.png", i);
        names.push_back (name);
    }
    names.insert (names.end(), { "pedal_off.png", "pedal_on.png", "background.png" });

    // One slot per name, so workers write disjoint entries without a lock; a picture that fails
    // leaves 0.
    std::vector<size_t> sizes (names.size());
    // Each fetch-and-increment gives out one index to exactly one worker; a worker stops once the
    // counter passes the last name.
    std::atomic<int> next { 0 };
    std::atomic<bool> ok { true };

    const auto work = [&]
    {
        for (int i; (i = next++) < (int) names.size();)
        {
            const auto& name = names[(size_t) i];
            std::vector<uint8_t> original;
            try { original = readFile (sourceDirectory + "/" + name); }
            catch (const std::exception& e)
            {
                std::fprintf (stderr, "tarvik-artwork: %s\n", e.what());
                ok = false;
                continue;
            }

            int width = 0, height = 0, depth = 0;
            // An unsupported or damaged source ends the whole program inside decodePngRgbaRaw
            // instead of clearing `ok`.
            const auto samples = decodePngRgbaRaw (original, width, height, depth);
            const auto encoded = encodePng (samples, width, height, depth, settings);

            // The new file must hold exactly the old samples: only the encoding may change.
            int w2 = 0, h2 = 0, d2 = 0;
            // The new file is decoded again and compared byte for byte along with its size and
            // depth; on mismatch nothing is written for that name.
            if (decodePngRgbaRaw (encoded, w2, h2, d2) != samples || w2 != width || h2 != height || d2 != depth)
            {
                std::fprintf (stderr, "tarvik-artwork: %s does not round-trip\n", name.c_str());
                ok = false;
                continue;
            }

            try { writeFile (outDirectory + "/" + name, encoded); }
            catch (const std::exception& e)
            {
                std::fprintf (stderr, "tarvik-artwork: %s\n", e.what());
                ok = false;
                continue;
            }
            sizes[(size_t) i] = encoded.size();
        }
    };

    std::vector<std::thread> workers;
    // Runs `jobs` threads over the shared counter; with zero jobs no picture is processed.
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back (work);
    for (auto& w : workers)
        w.join();

    size_t total = 0;
    for (auto s : sizes)
        total += s;
    // The byte total covers only pictures written, while the file count is always every name.
    std::printf ("total: %zu bytes in %zu files\n", total, names.size());
    // False if any picture was missing, did not match after re-encoding, or could not be written.
    return ok;
}

} // namespace artwork
