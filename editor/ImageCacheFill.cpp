// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageCacheFill.h"

#include "EmbeddedPictures.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace tarvik::imagecache
{
namespace
{
/** The key ImageCache::getFromMemory files a picture under: its data pointer. */
juce::int64 cacheKey (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}

/** Decodes the pictures into `decoded`, one slot each. Each picture goes to exactly one thread:
    the cache's own decode runs outside its lock, so two threads on one picture would both
    decode it and both add it. Slot i is written by the thread that took picture i and read by
    the caller once every thread is joined. */
void decodeOnThreads (const std::vector<const EncodedPicture*>& pictures, std::vector<juce::Image>& decoded,
                      size_t threads, const Decoder& decode)
{
    std::atomic<size_t> next { 0 };

    const auto work = [&]
    {
        for (auto i = next.fetch_add (1); i < pictures.size(); i = next.fetch_add (1))
        {
            try
            {
                decoded[i] = decode (pictures[i]->data, pictures[i]->size);
            }
            catch (...)
            {
                // An exception must not leave a worker (that ends the process). The slot stays
                // null and getFromMemory later meets this picture as it always did.
            }
        }
    };

    std::vector<std::thread> workers;
    try
    {
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back (work);
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the threads already running, this one included, share the rest.
    }

    work();

    for (auto& worker : workers)
        worker.join();
}
} // namespace

juce::Image decodeWithFramework (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

int fill (const std::vector<EncodedPicture>& pictures, unsigned threads, const Decoder& decode)
{
    if (threads < 2)
        return 0;

    // A reopen within the cache's retention time finds the pictures still there.
    std::vector<const EncodedPicture*> missing;
    for (const auto& picture : pictures)
        if (juce::ImageCache::getFromHashCode (cacheKey (picture.data)).isNull())
            missing.push_back (&picture);

    if (missing.empty())
        return 0;

    // Largest first, so that no thread is left with a large picture while the others idle.
    std::stable_sort (missing.begin(), missing.end(),
                      [] (const EncodedPicture* a, const EncodedPicture* b) { return a->size > b->size; });

    std::vector<juce::Image> decoded (missing.size());
    decodeOnThreads (missing, decoded, std::min<size_t> (threads, missing.size()), decode);

    // Added here rather than on the workers: adding starts the cache's timer, which is not
    // meant to be started from several threads at once.
    int added = 0;
    for (size_t i = 0; i < missing.size(); ++i)
    {
        if (decoded[i].isValid())
        {
            juce::ImageCache::addImageToCache (decoded[i], cacheKey (missing[i]->data));
            ++added;
        }
    }
    return added;
}

int fillWithEmbeddedPictures()
{
    std::vector<EncodedPicture> pictures;
    pictures.reserve (std::size (embedded::pictures));
    for (const auto& resource : embedded::pictures)
        pictures.push_back ({ resource.data, (size_t) resource.size });

    return fill (pictures, std::thread::hardware_concurrency());
}
} // namespace tarvik::imagecache
