// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngStreams.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace tarvik::png
{
namespace
{
uint32_t bigEndian32 (const uint8_t* p)
{
    // PNG stores its integers big-endian.
    return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | (uint32_t) p[3];
}
} // namespace

size_t Layout::compressedSize() const
{
    size_t total = 0;
    for (const auto& chunk : imageData)
        total += chunk.second;
    return total;
}

size_t Layout::inflatedSize() const
{
    // Samples per pixel by colour type: grey, -, RGB, palette, grey + alpha, -, RGBA.
    static constexpr size_t channels[] { 1, 0, 3, 1, 2, 0, 4 };
    // colourType % 7 keeps any value inside the table; types 1 and 5, and any type that wraps onto
    // them, give 0 bits per pixel.
    const auto bitsPerPixel = channels[colourType % 7] * (size_t) bitDepth;
    // Each row is one filter byte plus its pixel bits rounded up to whole bytes: 10 pixels of
    // 8-bit RGB give 1 + 30 = 31 bytes, 3 pixels of 1-bit grey give 1 + 1 = 2.
    return (size_t) height * (1 + ((size_t) width * bitsPerPixel + 7) / 8);
}

std::optional<Layout> parse (const void* file, size_t size)
{
    static constexpr uint8_t signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const uint8_t*> (file);
    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return std::nullopt;

    Layout layout;
    // A chunk is a 4-byte length, a 4-byte type, the payload and a 4-byte CRC, hence 12 bytes of
    // framing; trailing bytes too short for that are ignored.
    for (size_t at = 8; at + 12 <= size;)
    {
        const auto length = (size_t) bigEndian32 (bytes + at);
        // Written as size - at - 12 so the check cannot overflow, which at + 12 <= size
        // guarantees.
        if (length > size - at - 12)
            return std::nullopt;

        const auto* type = bytes + at + 4;
        const auto* payload = bytes + at + 8;

        if (std::memcmp (type, "IHDR", 4) == 0 && length >= 13)
        {
            layout.width = bigEndian32 (payload);
            layout.height = bigEndian32 (payload + 4);
            layout.bitDepth = payload[8];
            layout.colourType = payload[9];
            layout.interlace = payload[12];
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
        {
            // The pairs point into the caller's buffer, so the layout is usable only while that
            // buffer lives.
            layout.imageData.emplace_back (payload, length);
        }

        at += 12 + length;
    }

    if (layout.width == 0 || layout.imageData.empty())
        return std::nullopt;
    return layout;
}

std::unique_ptr<uint8_t[]> inflateImageData (const Layout& layout)
{
    const auto size = layout.inflatedSize();
    std::unique_ptr<uint8_t[]> out (new uint8_t[size]);

    z_stream stream {};
    // On failure the unique_ptr frees the output buffer.
    if (inflateInit (&stream) != Z_OK)
        return nullptr;

    stream.next_out = out.get();
    stream.avail_out = (uInt) size;
    int result = Z_OK;

    for (const auto& [data, length] : layout.imageData)
    {
        stream.next_in = const_cast<Bytef*> (data);
        stream.avail_in = (uInt) length;
        // Z_OK means the stream wants more input; Z_STREAM_END or any error ends the loop early.
        result = inflate (&stream, Z_NO_FLUSH);
        if (result != Z_OK)
            break;
    }

    inflateEnd (&stream);
    // Success needs the stream to end exactly when the buffer is full; a short or over-long stream
    // gives null.
    if (result != Z_STREAM_END || stream.total_out != size)
        return nullptr;
    return out;
}
} // namespace tarvik::png
