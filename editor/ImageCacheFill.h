// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <functional>
#include <vector>

/** Decodes pictures into the framework's image cache on several threads at once, so that the
    ImageCache::getFromMemory calls that follow find each of them already decoded. */
namespace tarvik::imagecache
{
/** A picture's file image in memory. Its address is the image cache's key. */
struct EncodedPicture
{
    const void* data = nullptr;
    size_t size = 0;
};

/** Turns a file image into an image, or a null image if it cannot. Runs on several threads at
    once, each with pictures of its own. */
using Decoder = std::function<juce::Image (const void* data, size_t size)>;

/** What ImageCache::getFromMemory runs on a miss: the framework's image formats. */
juce::Image decodeWithFramework (const void* data, size_t size);

/** Decodes every picture the cache does not hold yet on `threads` threads, the calling one
    among them, and adds each decoded one to the cache under the key getFromMemory looks up.
    Returns how many it added, with every thread it started joined.

    With fewer than two threads it does nothing: getFromMemory then decodes each picture when
    asked, as it does without this. A picture that does not decode (or whose decoder throws) is
    left out, and getFromMemory meets it as before. Call on the thread that then fetches the
    pictures (the message thread); the cache itself is only touched there. */
int fill (const std::vector<EncodedPicture>& pictures, unsigned threads, const Decoder& decode = decodeWithFramework);

/** All the pictures the plug-in embeds, on std::thread::hardware_concurrency() threads. */
int fillWithEmbeddedPictures();
} // namespace tarvik::imagecache
