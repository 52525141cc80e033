// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** Reads a PNG's chunk layout without decoding it: what the tests and benchmarks need to look at
    the embedded pictures' image-data streams. */
namespace tarvik::png
{
struct Layout
{
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<std::pair<const uint8_t*, size_t>> imageData;   // IDAT payloads, in file order

    /** Bytes of the compressed image-data stream, all IDAT chunks together. */
    size_t compressedSize() const;

    /** Bytes the stream inflates to: every row with its filter byte (non-interlaced only). */
    size_t inflatedSize() const;
};

/** The layout of a PNG file image, or nothing if it is not a well-formed chunk sequence with an
    IHDR and image data. Chunk checksums are not verified. */
std::optional<Layout> parse (const void* file, size_t size);

/** zlib's inflate of the image-data stream into a freshly allocated buffer of its decoded size:
    the least any PNG decoder must do. Null if the stream is not exactly that size. */
std::unique_ptr<uint8_t[]> inflateImageData (const Layout&);
} // namespace tarvik::png
