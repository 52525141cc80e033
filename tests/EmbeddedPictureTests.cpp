// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures are embedded compressed: every shipped binary carries them, so their encoding
// sets most of its size.
#include "EmbeddedPictures.h"
#include "PngStreams.h"

#include <gtest/gtest.h>

namespace
{
TEST (EmbeddedPictures, AreCompressedAndTogetherStayUnder22MB)
{
    size_t total = 0;

    for (size_t i = 0; i < std::size (tarvik::embedded::pictures); ++i)
    {
        const auto& picture = tarvik::embedded::pictures[i];
        total += (size_t) picture.size;

        const auto layout = tarvik::png::parse (picture.data, (size_t) picture.size);
        ASSERT_TRUE (layout.has_value()) << "resource " << i;

        // Stored deflate blocks only ever add to what they hold; a compressed stream is smaller.
        EXPECT_LT (layout->compressedSize(), layout->inflatedSize()) << "resource " << i << " is stored, not compressed";
        EXPECT_NE (tarvik::png::inflateImageData (*layout), nullptr) << "resource " << i;
    }

    EXPECT_LE (total, 22'000'000u);
}

TEST (EmbeddedPictures, ReaderRefusesWhatIsNotAWholePng)
{
    const auto& knob = tarvik::embedded::pictures[0];
    const std::string notPng = "GIF89a, not a PNG at all";

    EXPECT_FALSE (tarvik::png::parse (notPng.data(), notPng.size()).has_value());
    EXPECT_FALSE (tarvik::png::parse (knob.data, 40).has_value());           // cut inside the first chunk
    EXPECT_TRUE (tarvik::png::parse (knob.data, (size_t) knob.size).has_value());
}
} // namespace
