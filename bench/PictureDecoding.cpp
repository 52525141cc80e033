// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureDecoding.h"

#include "EmbeddedPictures.h"
#include "PngStreams.h"

#include <juce_graphics/juce_graphics.h>

#include <chrono>

namespace tarvik::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}
} // namespace

std::vector<Picture> embeddedPictures()
{
    std::vector<Picture> pictures;
    // Only each resource's pointer and size are copied, not its bytes.
    for (const auto& resource : tarvik::embedded::pictures)
        pictures.push_back ({ resource.data, (size_t) resource.size });
    return pictures;
}

double inflateImageDataMs (const std::vector<Picture>& pictures, InflateOutput output)
{
    // Every picture is parsed before the clock starts, so a picture that fails returns before any
    // timing and the figure covers inflate alone.
    std::vector<png::Layout> layouts;
    for (const auto& picture : pictures)
    {
        auto layout = png::parse (picture.data, picture.size);
        if (! layout)
            return -1.0;
        layouts.push_back (std::move (*layout));
    }

    std::vector<std::unique_ptr<uint8_t[]>> kept;
    // Reserved ahead so that push_back in the timed loop never reallocates the vector.
    kept.reserve (layouts.size());

    const auto start = Clock::now();
    for (const auto& layout : layouts)
    {
        auto pixels = png::inflateImageData (layout);
        if (pixels == nullptr)
            return -1.0;
        // With reused, pixels is freed at the end of each pass, before the next allocation.
        if (output == InflateOutput::kept)
            kept.push_back (std::move (pixels));
    }
    // The kept buffers are freed only after this value is taken, so their release is not timed.
    return msSince (start);
}

double decodeThroughFrameworkMs (const std::vector<Picture>& pictures)
{
    const auto start = Clock::now();
    // Each decoded image is dropped at once; the first picture that fails to decode ends the loop
    // with -1.
    for (const auto& picture : pictures)
        if (! juce::ImageFileFormat::loadFrom (picture.data, picture.size).isValid())
            return -1.0;
    return msSince (start);
}
} // namespace tarvik::bench
