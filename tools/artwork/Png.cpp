// SPDX-License-Identifier: GPL-3.0-or-later
#include "Png.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace artwork
{

namespace
{
    // libpng is C: its error handler must not return and unwinding through it is not safe, so a
    // libpng error ends the program (the generator only reads what it wrote itself).
    [[noreturn]] void fail (png_structp, png_const_charp message)
    {
        std::fprintf (stderr, "libpng: %s\n", message);
        std::exit (1);
    }

    // Warnings are dropped silently; only errors, through fail, stop the program.
    void ignoreWarning (png_structp, png_const_charp) {}

    // libpng write callback: each block of encoded bytes is appended to the vector handed to
    // png_set_write_fn, so the whole file image builds up in memory.
    void appendBytes (png_structp png, png_bytep bytes, png_size_t length)
    {
        auto& dest = *static_cast<std::vector<uint8_t>*> (png_get_io_ptr (png));
        dest.insert (dest.end(), bytes, bytes + length);
    }

    // A cursor over a borrowed byte vector, which must outlive the libpng read that uses it.
    struct Reader
    {
        const std::vector<uint8_t>& data;
        size_t position = 0;
    };

    void readBytes (png_structp png, png_bytep bytes, png_size_t length)
    {
        auto& reader = *static_cast<Reader*> (png_get_io_ptr (png));
        // A read past the end goes to png_error and so to fail, which ends the program instead of
        // handing libpng stale bytes.
        if (reader.position + length > reader.data.size())
            png_error (png, "truncated PNG");
        std::memcpy (bytes, reader.data.data() + reader.position, length);
        reader.position += length;
    }
}

std::vector<uint8_t> encodePng (const std::vector<uint8_t>& rgba, int width, int height,
                                int bitDepth, const PngSettings& settings)
{
    std::vector<uint8_t> out;
    // Both structs use fail, so any libpng error while encoding exits the process rather than
    // returning here; the results are not checked for null.
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    auto* info = png_create_info_struct (png);
    png_set_write_fn (png, &out, appendBytes, nullptr);

    // Colour type is always RGBA and never interlaced; bitDepth goes straight through, and the
    // stride below assumes 8 or 16.
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth,
                  PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_compression_level (png, settings.level);
    // Only the filter mask and zlib level come from settings; the memory level is fixed at 9.
    png_set_compression_mem_level (png, 9);
    // One large IDAT chunk per picture rather than many 8 KB ones.
    png_set_compression_buffer_size (png, 1 << 20);
    png_write_info (png, info);

    // Bytes per row: a 556-pixel-wide picture at 16 bits is 556 × 4 × 2 = 4448. `rgba` must hold
    // stride × height bytes.
    const auto stride = (size_t) width * 4 * (size_t) (bitDepth / 8);
    for (int y = 0; y < height; ++y)
        png_write_row (png, rgba.data() + stride * (size_t) y);

    // Flushes the last IDAT data and the end chunk into `out`, so this must come before the
    // structs are destroyed.
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return out;
}

namespace
{
    /** A libpng read of one file image, its header read. */
    struct ReadSession
    {
        // Members are built in declaration order (png, info, reader) before this body runs, so
        // once constructed the header is read and width() and height() are valid.
        explicit ReadSession (const std::vector<uint8_t>& file) : reader { file }
        {
            png_set_read_fn (png, &reader, readBytes);
            png_read_info (png, info);
        }

        // Not reached when libpng fails, because fail exits first.
        ~ReadSession() { png_destroy_read_struct (&png, &info, nullptr); }

        int width() const { return (int) png_get_image_width (png, info); }
        int height() const { return (int) png_get_image_height (png, info); }

        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
        png_infop info = png_create_info_struct (png);
        Reader reader;
    };
} // namespace

std::vector<uint8_t> decodePngRgba8 (const std::vector<uint8_t>& file, int& width, int& height)
{
    ReadSession session (file);
    auto* png = session.png;
    auto* info = session.info;
    width = session.width();
    height = session.height();
    // These transforms reduce 16 bits to 8, expand palette and low-bit grey, turn grey into RGB
    // and add an opaque alpha where none exists; png_read_update_info must follow them so that
    // every row is 4 bytes per pixel before reading.
    png_set_strip_16 (png);
    png_set_expand (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info (png, info);

    std::vector<uint8_t> pixels ((size_t) width * (size_t) height * 4);
    for (int y = 0; y < height; ++y)
        png_read_row (png, pixels.data() + (size_t) y * (size_t) width * 4, nullptr);

    png_read_end (png, nullptr);
    return pixels;
}

std::vector<uint8_t> decodePngRgbaRaw (const std::vector<uint8_t>& file, int& width, int& height, int& bitDepth)
{
    ReadSession session (file);
    auto* png = session.png;
    auto* info = session.info;
    width = session.width();
    height = session.height();
    bitDepth = png_get_bit_depth (png, info);

    // No transforms are set here, so rows arrive exactly as stored, with 16-bit samples
    // big-endian; any other format ends the program through png_error.
    if (png_get_color_type (png, info) != PNG_COLOR_TYPE_RGBA
        || png_get_interlace_type (png, info) != PNG_INTERLACE_NONE
        || (bitDepth != 8 && bitDepth != 16))
        png_error (png, "not a non-interlaced 8- or 16-bit RGBA PNG");

    const auto stride = (size_t) width * 4 * (size_t) (bitDepth / 8);
    std::vector<uint8_t> samples (stride * (size_t) height);
    for (int y = 0; y < height; ++y)
        png_read_row (png, samples.data() + (size_t) y * stride, nullptr);

    // Consumes any chunks after the image data.
    png_read_end (png, nullptr);
    return samples;
}

std::vector<uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    // Reads the whole file into memory; only a failed open throws.
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeFile (const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    // Checked after the write, so this catches both a failed open and a failed write.
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}

} // namespace artwork
