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

/** The inflate yardstick: zlib's inflate of every picture's image-data stream, each into a
    freshly allocated buffer of its decoded size. Returns ms, or a negative number if a picture
    is not a PNG that parses. */
double inflateImageDataMs (const std::vector<Picture>&);

/** Decodes every picture through the framework's image formats, as the image cache does on a
    miss, and drops the images. Returns ms, or a negative number if one did not decode. */
double decodeThroughFrameworkMs (const std::vector<Picture>&);
} // namespace tarvik::bench
