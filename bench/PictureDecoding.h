// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace tarvik::bench
{
/** One PNG file image in memory. */
struct Picture
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The 304 pictures the plug-in embeds, by resource number. */
std::vector<Picture> embeddedPictures();

/** Where the inflate yardstick writes: `kept` holds every picture's output until all are done,
    as the editor holds its decoded pictures, so the first touch of that memory is in the
    figure; `reused` frees each before the next, so the allocator hands the same memory back. */
enum class InflateOutput { kept, reused };

/** The inflate yardstick: zlib's inflate of every picture's image-data stream, each into a
    freshly allocated buffer of its decoded size. Returns ms, or a negative number if a picture
    is not a PNG that parses. */
double inflateImageDataMs (const std::vector<Picture>&, InflateOutput = InflateOutput::kept);

/** Decodes every picture through the framework's image formats, as the image cache does on a
    miss, and drops the images. Returns ms, or a negative number if one did not decode. */
double decodeThroughFrameworkMs (const std::vector<Picture>&);
} // namespace tarvik::bench
