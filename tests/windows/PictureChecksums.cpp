// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes every embedded picture through the framework's image cache, as the editor does, and
// prints each one's size, pixel format and a checksum of its pixels. Built for Linux and for
// Windows (run under Wine) so that scripts/test-windows.sh can compare the two decoders: the
// system libpng on Linux, the libpng subset in windows/png on Windows.
#include "EmbeddedPictures.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    int failures = 0;

    for (size_t i = 0; i < std::size (tarvik::embedded::pictures); ++i)
    {
        const auto& picture = tarvik::embedded::pictures[i];
        const auto image = juce::ImageCache::getFromMemory (picture.data, picture.size);

        if (! image.isValid())
        {
            std::printf ("%zu FAILED to decode\n", i);
            ++failures;
            continue;
        }

        // FNV-1a over the pixels as the framework stores them (premultiplied ARGB or RGB).
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        juce::uint64 hash = 14695981039346656037ull;
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* row = pixels.getLinePointer (y);
            for (int x = 0; x < pixels.width * pixels.pixelStride; ++x)
                hash = (hash ^ row[x]) * 1099511628211ull;
        }

        std::printf ("%zu %dx%d %s %016llx\n", i, image.getWidth(), image.getHeight(),
                     image.hasAlphaChannel() ? "ARGB" : "RGB", (unsigned long long) hash);
    }

    return failures == 0 ? 0 : 1;
}
