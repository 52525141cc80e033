// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build's libpng subset against the system libpng, through the framework's own calls:
// on every kind of PNG, the subset decodes where libpng decodes, to the same pixels, and fails
// where libpng fails. Test files are written here with libpng's writer.
#include "EmbeddedPictures.h"
#include "PngSequence.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// One PNG variant that writeWithLibpng builds: colour type and bit depth go straight into IHDR,
// and name labels the test instance and its failure output.
struct PngKind
{
    const char* name;
    int colorType;
    int bitDepth;
    bool transparency; // a tRNS chunk (the first pixel's colour, or part of the palette)
    bool interlaced;
};

// Lets gtest print a parameter by its name alone when it reports a failing case.
std::ostream& operator<< (std::ostream& out, const PngKind& kind) { return out << kind.name; }

// Samples per pixel for a colour type; gray and palette both fall to the default of 1, a palette
// pixel being one index sample.
int channelsOf (int colorType)
{
    switch (colorType)
    {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// libpng's write callback: the I/O pointer is the Bytes that png_set_write_fn was given, and each
// call appends the next piece of output, so the vector ends up holding the whole file in order.
void appendToBytes (png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*> (png_get_io_ptr (png));
    out->insert (out->end(), data, data + length);
}

// An odd-sized image (every Adam7 pass partial) of repeatable noise, written with libpng.
Bytes writeWithLibpng (const PngKind& kind)
{
    constexpr png_uint_32 width = 13, height = 7;
    // Bits per row rounded up to whole bytes: gray1 gives 13 bits and so 2 bytes, rgb16 gives 13 ×
    // 3 × 16 = 624 bits and so 78 bytes.
    const size_t rowBytes = (width * (size_t) channelsOf (kind.colorType) * (size_t) kind.bitDepth + 7) / 8;

    Bytes image (rowBytes * height);
    // The seed mixes in colour type and depth, so the noise is the same on every run; kinds that
    // differ only in tRNS or interlacing get the same bytes.
    uint32_t state = 12345u + (uint32_t) kind.colorType * 31u + (uint32_t) kind.bitDepth;
    for (auto& byte : image)
    {
        // A 32-bit linear congruential step, wrapping through unsigned overflow; each byte is
        // taken from the top bits, whose period is longer than that of the low bits.
        state = state * 1664525u + 1013904223u;
        byte = (unsigned char) (state >> 24);
    }

    Bytes file;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    // libpng jumps back here on any error in the calls that follow; the structs are freed and an
    // empty vector is returned, which the caller's ASSERT_FALSE (file.empty()) reports.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        ADD_FAILURE() << "libpng could not write " << kind.name;
        return {};
    }

    png_set_write_fn (png, &file, appendToBytes, nullptr);
    png_set_IHDR (png, info, width, height, kind.bitDepth, kind.colorType,
                  kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                  PNG_FILTER_TYPE_BASE);

    // A full palette, so that any index in the noise is valid.
    std::vector<png_color> palette (1u << (kind.bitDepth <= 8 ? kind.bitDepth : 8));
    // Shorter than the palette, so entries past its end stay opaque; the values i * 37 wrap when
    // cast to a byte, and entry 0 is fully transparent.
    std::vector<png_byte> paletteAlpha (palette.size() / 2 + 1);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = { (png_byte) (i * 7), (png_byte) (255 - i), (png_byte) (i * 13) };
    for (size_t i = 0; i < paletteAlpha.size(); ++i)
        paletteAlpha[i] = (png_byte) (i * 37);

    // PLTE is written only for palette images; for other types the palette vectors are built but
    // unused.
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE (png, info, palette.data(), (int) palette.size());

    if (kind.transparency)
    {
        // The first pixel's own colour, so that some pixels turn transparent.
        auto sample = [&] (int index) -> png_uint_16 {
            // Reads the index-th sample of the raw buffer: at depth 16 a big-endian pair, at depth
            // 8 one byte, and below 8 the top bits of the first byte whatever the index, e.g.
            // depth 2 with image[0] = 0xB4 gives 0xB4 >> 6 = 2.
            if (kind.bitDepth == 16)
                return (png_uint_16) ((image[(size_t) index * 2] << 8) | image[(size_t) index * 2 + 1]);
            if (kind.bitDepth == 8)
                return image[(size_t) index];
            return (png_uint_16) (image[0] >> (8 - kind.bitDepth));
        };
        png_color_16 colour {};
        // Both the gray field and the red, green and blue fields are set from the first pixel's
        // samples, and libpng takes the ones that fit the colour type, so pixels equal to the
        // first turn transparent.
        colour.gray = sample (0);
        colour.red = sample (0);
        colour.green = sample (1);
        colour.blue = sample (2);

        // A palette image gets per-index alphas; any other type gets the single transparent
        // colour.
        if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS (png, info, paletteAlpha.data(), (int) paletteAlpha.size(), nullptr);
        else
            png_set_tRNS (png, info, nullptr, 1, &colour);
    }

    png_write_info (png, info);
    // Returns 7 for Adam7 and 1 otherwise; each pass is fed every full row and libpng picks out
    // that pass's pixels, so the same buffer serves both layouts.
    const int passes = png_set_interlace_handling (png);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_write_row (png, image.data() + y * rowBytes);
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return file;
}

// Owns what a decode writes: png starts value-initialised, so a decode that never sets rgba leaves
// it null, and the destructor's std::free still runs when an ASSERT returns early.
struct Decoded
{
    bool ok = false;
    DecodedPng png {};
    ~Decoded() { std::free (png.rgba); }
};

// Both decoders read the same bytes; a non-zero return counts as success, and each result lands in
// its own Decoded.
void decodeBoth (const Bytes& file, Decoded& reference, Decoded& subset)
{
    reference.ok = libpngDecode (file.data(), file.size(), &reference.png) != 0;
    subset.ok = subsetDecode (file.data(), file.size(), &subset.png) != 0;
}

void expectSamePixels (const DecodedPng& reference, const DecodedPng& subset)
{
    // Dimensions are asserted, not just expected, because the byte loop below reads width × height
    // × 4 bytes of both buffers using the reference's size.
    ASSERT_EQ (subset.width, reference.width);
    ASSERT_EQ (subset.height, reference.height);
    EXPECT_EQ (subset.hasAlpha, reference.hasAlpha);

    // Both outputs hold 4 bytes a pixel whatever the source format, so a 13 × 7 image compares 364
    // bytes.
    const size_t size = (size_t) reference.width * reference.height * 4;
    // first stays at size when nothing differs; the message that indexes with it is only built
    // when the expectation fails.
    size_t differing = 0, first = size;
    for (size_t i = 0; i < size; ++i)
        if (subset.rgba[i] != reference.rgba[i])
            if (differing++ == 0)
                first = i;
    // Counts every difference but reports only the first: byte 10, for instance, is pixel 2,
    // channel 2.
    EXPECT_EQ (differing, 0u) << "first differing byte " << first << " (pixel " << first / 4 << ", channel "
                              << first % 4 << "): libpng " << (int) reference.rgba[first] << ", subset "
                              << (int) subset.rgba[first];
}

// Returns whether libpng decoded the file.
bool expectSameOutcome (const Bytes& file)
{
    Decoded reference, subset;
    decodeBoth (file, reference, subset);
    // The message names the side that refused, chosen by libpng's result.
    EXPECT_EQ (subset.ok, reference.ok) << (reference.ok ? "libpng decodes it, the subset does not"
                                                         : "libpng refuses it, the subset decodes it");
    // Pixels are compared only when both decoders succeeded.
    if (subset.ok == reference.ok && reference.ok)
        expectSamePixels (reference.png, subset.png);
    // Returns libpng's verdict rather than agreement, so callers can check it against what they
    // expected.
    return reference.ok;
}

class PngKinds : public ::testing::TestWithParam<PngKind> {};

TEST_P (PngKinds, subsetDecodesToTheSamePixelsAsLibpng)
{
    const Bytes file = writeWithLibpng (GetParam());
    ASSERT_FALSE (file.empty());
    // libpng must read back what it wrote, or agreement with it would prove nothing for this kind.
    EXPECT_TRUE (expectSameOutcome (file)) << "libpng refuses its own file";

    if (GetParam().transparency)
    {
        // The case only means something if the transparency reaches some pixels.
        Decoded reference;
        ASSERT_TRUE (libpngDecode (file.data(), file.size(), &reference.png));
        size_t seeThrough = 0;
        // Starts at byte 3 and steps by 4, visiting each pixel's alpha; any value below 0xff
        // counts as see-through.
        for (size_t i = 3; i < (size_t) reference.png.width * reference.png.height * 4; i += 4)
            seeThrough += reference.png.rgba[i] != 0xff;
        EXPECT_GT (seeThrough, 0u);
    }
}

// Every legal pairing of colour type and bit depth appears uninterlaced; tRNS and Adam7 are tried
// on a selection.
const PngKind kinds[] {
    { "gray1", PNG_COLOR_TYPE_GRAY, 1, false, false },
    { "gray2", PNG_COLOR_TYPE_GRAY, 2, false, false },
    { "gray4", PNG_COLOR_TYPE_GRAY, 4, false, false },
    { "gray8", PNG_COLOR_TYPE_GRAY, 8, false, false },
    { "gray16", PNG_COLOR_TYPE_GRAY, 16, false, false },
    { "gray2_tRNS", PNG_COLOR_TYPE_GRAY, 2, true, false },
    { "gray8_tRNS", PNG_COLOR_TYPE_GRAY, 8, true, false },
    { "gray16_tRNS", PNG_COLOR_TYPE_GRAY, 16, true, false },
    { "grayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false },
    { "grayAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false },
    { "rgb8", PNG_COLOR_TYPE_RGB, 8, false, false },
    { "rgb16", PNG_COLOR_TYPE_RGB, 16, false, false },
    { "rgb8_tRNS", PNG_COLOR_TYPE_RGB, 8, true, false },
    { "rgb16_tRNS", PNG_COLOR_TYPE_RGB, 16, true, false },
    { "rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false },
    { "rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false },
    { "palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false },
    { "palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false },
    { "palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false },
    { "palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false },
    { "palette4_tRNS", PNG_COLOR_TYPE_PALETTE, 4, true, false },
    { "palette8_tRNS", PNG_COLOR_TYPE_PALETTE, 8, true, false },
    { "gray1_interlaced", PNG_COLOR_TYPE_GRAY, 1, false, true },
    { "gray16_tRNS_interlaced", PNG_COLOR_TYPE_GRAY, 16, true, true },
    { "rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, false, true },
    { "rgba16_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true },
    { "palette2_tRNS_interlaced", PNG_COLOR_TYPE_PALETTE, 2, true, true },
    { "grayAlpha8_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, true },
};

// Instances are named after the kind; the names hold only letters, digits and underscores, as
// gtest requires of test names.
INSTANTIATE_TEST_SUITE_P (WindowsPng, PngKinds, ::testing::ValuesIn (kinds),
                          [] (const auto& info) { return std::string (info.param.name); });

// -------- Damaged files --------

uint32_t readBigEndian (const unsigned char* p)
{
    // PNG stores lengths and CRCs big-endian; this and writeBigEndian convert four bytes at a
    // given position.
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
}

void writeBigEndian (unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char) (v >> 24);
    p[1] = (unsigned char) (v >> 16);
    p[2] = (unsigned char) (v >> 8);
    p[3] = (unsigned char) v;
}

// Offset of the named chunk's length field.
size_t findChunk (const Bytes& file, const char* type)
{
    // Skips the 8-byte signature and steps over length, type, data and CRC, 12 + length bytes:
    // IHDR at 8 with length 13 puts the next chunk at 33. Returns file.size() when the type is
    // absent or the bytes run out.
    for (size_t at = 8; at + 8 <= file.size(); at += 12 + readBigEndian (&file[at]))
        if (std::memcmp (&file[at + 4], type, 4) == 0)
            return at;
    return file.size();
}

void fixCrc (Bytes& file, size_t chunk)
{
    const uint32_t length = readBigEndian (&file[chunk]);
    // The CRC covers the type and data, length + 4 bytes from chunk + 4, and is stored right after
    // the data.
    writeBigEndian (&file[chunk + 8 + length], (uint32_t) crc32 (0, &file[chunk + 4], length + 4));
}

// Builds a complete chunk, computes its CRC with fixCrc at offset 0, flips bits in the CRC's last
// byte when goodCrc is false, and inserts the chunk before offset at.
Bytes insertChunk (Bytes file, size_t at, const char* type, Bytes data, bool goodCrc)
{
    Bytes chunk (12 + data.size());
    writeBigEndian (chunk.data(), (uint32_t) data.size());
    std::memcpy (&chunk[4], type, 4);
    std::copy (data.begin(), data.end(), chunk.begin() + 8);
    fixCrc (chunk, 0);
    if (! goodCrc)
        chunk.back() ^= 0x55;
    file.insert (file.begin() + (long) at, chunk.begin(), chunk.end());
    return file;
}

// One way to damage a file: apply takes the intact file by value and returns the damaged copy, and
// libpngDecodes is the outcome libpng is expected to reach.
struct Damage
{
    const char* name;
    Bytes (*apply) (Bytes);
    bool libpngDecodes; // recovers (with a warning) rather than failing
};

std::ostream& operator<< (std::ostream& out, const Damage& damage) { return out << damage.name; }

// Cases find later chunks by type; fixed offsets serve only the signature and IHDR, whose data
// starts at 16, so 16 + 8 is its bit-depth byte, 16 + 13 its CRC, and headerMissing erases the 25
// bytes from 8.
const Damage damages[] {
    { "truncatedInImageData", [] (Bytes f) { f.resize (findChunk (f, "IDAT") + 20); return f; }, false },
    { "truncatedBeforeEnd", [] (Bytes f) { f.resize (findChunk (f, "IEND")); return f; }, false },
    { "emptyFile", [] (Bytes) { return Bytes {}; }, false },
    { "badSignature", [] (Bytes f) { f[1] = 'Q'; return f; }, false },
    { "imageDataCrcWrong", [] (Bytes f) {
          const size_t at = findChunk (f, "IDAT");
          f[at + 8 + readBigEndian (&f[at])] ^= 0x01; // the CRC itself: the data still decodes
          return f; }, false },
    { "imageDataStreamCorrupt", [] (Bytes f) {
          const size_t at = findChunk (f, "IDAT");
          f[at + 8 + 2] ^= 0xff; // the first deflate block header
          // The CRC is recomputed so that the only fault left is in the compressed stream.
          fixCrc (f, at);
          return f; }, false },
    { "headerBitDepthInvalid", [] (Bytes f) { f[8 + 8 + 8] = 3; fixCrc (f, 8); return f; }, false },
    { "headerCrcWrong", [] (Bytes f) { f[8 + 8 + 13] ^= 0x01; return f; }, false },
    { "headerMissing", [] (Bytes f) { f.erase (f.begin() + 8, f.begin() + 8 + 25); return f; }, false },
    { "imageDataMissing", [] (Bytes f) {
          const size_t at = findChunk (f, "IDAT");
          // Removes the first IDAT chunk, from its length field through its CRC.
          f.erase (f.begin() + (long) at, f.begin() + (long) (at + 12 + readBigEndian (&f[at])));
          return f; }, false },
    { "ancillaryChunkCrcWrong", [] (Bytes f) {
          // A tEXt chunk with a broken CRC before the first IDAT; its type is ancillary, and the
          // table expects libpng to carry on.
          return insertChunk (f, findChunk (f, "IDAT"), "tEXt", { 'a', 0, 'b' }, false); }, true },
    { "transparencyWithAlphaIgnored", [] (Bytes f) {
          // Six bytes is the RGB form of tRNS; the test gives this case an RGBA image, where the
          // chunk does not belong.
          return insertChunk (f, findChunk (f, "IDAT"), "tRNS", { 0, 1, 0, 2, 0, 3 }, true); }, true },
    { "transparencyWrongLengthIgnored", [] (Bytes f) {
          // Two bytes is the gray form's length, while an RGB image's tRNS needs six.
          return insertChunk (f, findChunk (f, "IDAT"), "tRNS", { 0, 1 }, true); }, true },
};

class DamagedPngs : public ::testing::TestWithParam<Damage> {};

TEST_P (DamagedPngs, subsetFailsWhereLibpngFailsAndAgreesWhereItRecovers)
{
    // RGB for most cases; the tRNS-with-alpha case needs an alpha channel to be wrong.
    const bool withAlpha = std::string (GetParam().name) == "transparencyWithAlphaIgnored";
    // An 8-bit uninterlaced image without tRNS, so each damage acts on an otherwise plain file.
    const PngKind base { "base", withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, false, false };
    // Writes, damages and decodes with both; the value returned is libpng's verdict, which must
    // match the table.
    EXPECT_EQ (expectSameOutcome (GetParam().apply (writeWithLibpng (base))), GetParam().libpngDecodes);
}

INSTANTIATE_TEST_SUITE_P (WindowsPng, DamagedPngs, ::testing::ValuesIn (damages),
                          [] (const auto& info) { return std::string (info.param.name); });

// -------- The plug-in's own pictures --------

TEST (WindowsPngPictures, everyEmbeddedPictureDecodesToLibpngsPixels)
{
    // SCOPED_TRACE tags each failure with the picture's index; ASSERT_TRUE stops at the first
    // picture libpng refuses.
    for (size_t i = 0; i < std::size (tarvik::embedded::pictures); ++i)
    {
        SCOPED_TRACE ("resource " + std::to_string (i));
        const auto& picture = tarvik::embedded::pictures[i];
        const auto* begin = reinterpret_cast<const unsigned char*> (picture.data);
        ASSERT_TRUE (expectSameOutcome (Bytes (begin, begin + picture.size)));
    }
}

// -------- Writing --------

TEST (WindowsPngWriter, whatTheSubsetWritesLibpngReadsBackExactly)
{
    constexpr unsigned width = 29, height = 11;
    Bytes rgba (width * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (unsigned char) (i * 2654435761u >> 13);

    for (const bool withAlpha : { false, true })
    {
        SCOPED_TRACE (withAlpha ? "RGBA" : "RGB");
        unsigned char* png = nullptr;
        size_t size = 0;
        // The subset allocates the encoded file; it is copied and released with std::free before
        // any check that could return.
        ASSERT_TRUE (subsetEncode (rgba.data(), width, height, withAlpha, &png, &size));
        const Bytes file (png, png + size);
        std::free (png);

        Decoded reference;
        ASSERT_TRUE (libpngDecode (file.data(), file.size(), &reference.png));
        ASSERT_EQ (reference.png.width, width);
        ASSERT_EQ (reference.png.height, height);
        // hasAlpha is compared as a flag, so any non-zero value means alpha.
        EXPECT_EQ (reference.png.hasAlpha != 0, withAlpha);

        // In the RGB case the expected value at each pixel's fourth byte is 0xff whatever the
        // input held; every other byte must come back exactly.
        for (size_t i = 0; i < rgba.size(); ++i)
            ASSERT_EQ (reference.png.rgba[i], i % 4 == 3 && ! withAlpha ? 0xff : rgba[i]) << "byte " << i;
    }
}
} // namespace
