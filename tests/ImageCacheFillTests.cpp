// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding pictures into the framework's image cache on several threads: the pixels and cache
// entries getFromMemory would have made, each picture decoded once, no thread left behind, and
// pictures that fail to decode left to getFromMemory as before.
#include "EmbeddedPictures.h"
#include "ImageCacheFill.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using tarvik::imagecache::EncodedPicture;

namespace
{
EncodedPicture embedded (size_t resource)
{
    const auto& r = tarvik::embedded::pictures[resource];
    return { r.data, (size_t) r.size };
}

juce::Image cached (const EncodedPicture& picture)
{
    return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) picture.data);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (pa.width * pa.pixelStride)) != 0)
            return false;
    return true;
}

pid_t threadId() { return (pid_t) syscall (SYS_gettid); }

/** The framework's decoder, with a note of which thread decoded which picture. */
struct RecordingDecoder
{
    juce::Image operator() (const void* data, size_t size)
    {
        // Slow enough that every thread gets pictures of its own.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++decodes[data];
            threads.insert (threadId());
        }
        return tarvik::imagecache::decodeWithFramework (data, size);
    }

    std::mutex mutex;
    std::map<const void*, int> decodes;
    std::set<pid_t> threads;
};

class ImageCacheFill : public ::testing::Test
{
protected:
    // Nothing else holds a picture between tests, so this empties the cache.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }
};
} // namespace

TEST_F (ImageCacheFill, PutsTheFrameworksOwnPixelsWhereGetFromMemoryFindsThem)
{
    // Knob frames (with alpha), both pedal faces and the background.
    const std::vector<EncodedPicture> pictures { embedded (0), embedded (150), embedded (300),
                                                 embedded (301), embedded (302), embedded (303) };

    EXPECT_EQ (tarvik::imagecache::fill (pictures, 4), (int) pictures.size());

    for (const auto& picture : pictures)
    {
        const auto filled = cached (picture);
        ASSERT_TRUE (filled.isValid());

        // The lookup returns the filled picture itself, not a decode of its own.
        const auto fetched = juce::ImageCache::getFromMemory (picture.data, (int) picture.size);
        EXPECT_EQ (fetched.getPixelData(), filled.getPixelData());
        EXPECT_TRUE (samePixels (fetched, juce::ImageFileFormat::loadFrom (picture.data, picture.size)));
    }
}

TEST_F (ImageCacheFill, DecodesEachPictureOnceAcrossThreadsJoinsThemAllAndSkipsWhatIsCached)
{
    std::vector<EncodedPicture> pictures;
    for (size_t i = 0; i < 24; ++i)
        pictures.push_back (embedded (i * 12));

    // Two of them already cached, as after a reopen within the cache's retention time.
    juce::ImageCache::getFromMemory (pictures[3].data, (int) pictures[3].size);
    juce::ImageCache::getFromMemory (pictures[17].data, (int) pictures[17].size);

    RecordingDecoder decoder;
    const auto decode = [&] (const void* data, size_t size) { return decoder (data, size); };
    EXPECT_EQ (tarvik::imagecache::fill (pictures, 4, decode), 22);

    EXPECT_EQ (decoder.decodes.size(), 22u);
    for (const auto& [data, count] : decoder.decodes)
        EXPECT_EQ (count, 1);
    EXPECT_EQ (decoder.decodes.count (pictures[3].data), 0u);
    EXPECT_EQ (decoder.decodes.count (pictures[17].data), 0u);

    EXPECT_GE (decoder.threads.size(), 2u) << "the pictures were decoded on one thread only";
    EXPECT_LE (decoder.threads.size(), 4u);
    for (const auto tid : decoder.threads)
    {
        if (tid != threadId())
        {
            EXPECT_FALSE (juce::File ("/proc/self/task/" + juce::String (tid)).exists()) << "thread " << tid << " still runs";
        }
    }

    // Everything is cached now: a second fill decodes nothing and starts no thread.
    EXPECT_EQ (tarvik::imagecache::fill (pictures, 4, decode), 0);
    EXPECT_EQ (decoder.decodes.size(), 22u);
}

TEST_F (ImageCacheFill, OnOneThreadLeavesEveryPictureToGetFromMemory)
{
    const std::vector<EncodedPicture> pictures { embedded (1), embedded (2) };
    std::atomic<int> decodes { 0 };
    const auto decode = [&] (const void* data, size_t size)
    {
        ++decodes;
        return tarvik::imagecache::decodeWithFramework (data, size);
    };

    for (const unsigned threads : { 0u, 1u })
    {
        EXPECT_EQ (tarvik::imagecache::fill (pictures, threads, decode), 0);
        EXPECT_TRUE (cached (pictures[0]).isNull());
        EXPECT_TRUE (cached (pictures[1]).isNull());
    }
    EXPECT_EQ (decodes.load(), 0);
}

TEST_F (ImageCacheFill, APictureThatFailsToDecodeStaysNullAndTheOthersAreFilled)
{
    // No image format claims these bytes, so the framework's decoding refuses them before any
    // decoder runs. (A damaged PNG must not go through the system libpng here: its error path
    // crashes the process on this platform.) The decoder below fails two good pictures in the
    // other ways a decode can fail: a null image and an exception.
    static const char notAPicture[] = "not a picture, nor any part of one";
    const std::vector<EncodedPicture> pictures { embedded (10), { notAPicture, sizeof (notAPicture) },
                                                 embedded (11), embedded (12), embedded (13) };
    const auto decode = [&] (const void* data, size_t size)
    {
        if (data == pictures[3].data)
            return juce::Image();
        if (data == pictures[4].data)
            throw std::runtime_error ("decoder failed");
        return tarvik::imagecache::decodeWithFramework (data, size);
    };

    EXPECT_EQ (tarvik::imagecache::fill (pictures, 3, decode), 2);
    EXPECT_TRUE (cached (pictures[0]).isValid());
    EXPECT_TRUE (cached (pictures[2]).isValid());

    EXPECT_TRUE (cached (pictures[1]).isNull());
    EXPECT_TRUE (juce::ImageCache::getFromMemory (notAPicture, (int) sizeof (notAPicture)).isNull());

    // What the fill could not decode, getFromMemory decodes by itself, as without the fill.
    for (const auto& picture : { pictures[3], pictures[4] })
    {
        EXPECT_TRUE (cached (picture).isNull());
        EXPECT_TRUE (juce::ImageCache::getFromMemory (picture.data, (int) picture.size).isValid());
    }
}
