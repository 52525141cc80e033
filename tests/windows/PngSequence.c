// SPDX-License-Identifier: GPL-3.0-or-later
/* The framework's PNG reading and writing calls, in its order and with its transforms, compiled
   once against the system libpng and once against the Windows build's libpng subset
   (PNG_SEQUENCE_NAME names the two copies). */
#include <png.h>

#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include "PngSequence.h"

// Two levels of macro make PNG_SEQUENCE_NAME expand before pasting: with it defined as libpng,
// SEQUENCE (Decode) becomes libpngDecode, one of the names in PngSequence.h.
#define CONCAT2(a, b) a##b
#define CONCAT(a, b) CONCAT2 (a, b)
#define SEQUENCE(name) CONCAT (PNG_SEQUENCE_NAME, name)

typedef struct
{
    const unsigned char* data;
    size_t size, position;
} Source;

/* Like the framework's stream reads, except that bytes past the end read as zeros (the
   framework leaves them as they were), so that both libraries see the same bytes. */
static void readFromSource (png_structp png, png_bytep out, size_t length)
{
    Source* source = png_get_io_ptr (png);
    // Example: size 10, position 8 and length 4 give n 2, then two zero bytes, leaving position at
    // 10.
    size_t available = source->size - source->position;
    size_t n = length < available ? length : available;
    if (n > 0)
        memcpy (out, source->data + source->position, n);
    memset (out + n, 0, length - n);
    source->position += n;
}

static void jumpOnError (png_structp png, png_const_charp message)
{
    (void) message;
    // The error pointer is the jmp_buf that readPixels or writeRows registered. Jumping back is
    // required, because libpng's error handler must not return.
    longjmp (*(jmp_buf*) png_get_error_ptr (png), 1);
}

static void ignoreWarning (png_structp png, png_const_charp message)
{
    (void) png;
    (void) message;
}

/* Volatile across setjmp: assigned after it and read after a longjmp. */
static int readPixels (png_structp png, png_infop info, Source* source, DecodedPng* result)
{
    jmp_buf errorJump;
    unsigned char* volatile pixels = NULL;
    png_bytep* volatile rows = NULL;

    png_set_error_fn (png, &errorJump, jumpOnError, ignoreWarning);

    // Every libpng error lands here. pixels and rows may still be NULL, which free accepts.
    if (setjmp (errorJump) != 0)
    {
        free (pixels);
        free (rows);
        return 0;
    }

    png_set_read_fn (png, source, readFromSource);
    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colorType, &interlace, NULL, NULL);

    // These transforms turn every input format into 8-bit RGB: 16-bit samples drop to 8 bits,
    // palette and sub-8-bit images expand, and gray becomes RGB.
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand (png);
    if (bitDepth < 8)
        png_set_expand (png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_bytep transAlpha = NULL;
    png_color_16p transColor = NULL;
    int numTrans = 0;
    png_get_tRNS (png, info, &transAlpha, &numTrans, &transColor);

    // Four bytes per pixel, because the transforms set below leave every pixel as RGBA.
    pixels = malloc ((size_t) width * height * 4);
    rows = malloc (sizeof (png_bytep) * height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + (size_t) y * width * 4;

    // A tRNS chunk is expanded into a real alpha channel. png_set_add_alpha then adds an opaque
    // 0xff filler only to images still without alpha.
    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_read_image (png, rows);
    png_read_end (png, info);

    free (rows);
    result->width = width;
    result->height = height;
    // hasAlpha counts tRNS entries too, so a palette image with transparency reports alpha even
    // though its color type has none.
    result->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;
    result->rgba = pixels;
    return 1;
}

int SEQUENCE (Decode) (const unsigned char* data, size_t size, DecodedPng* result)
{
    Source source = { data, size, 0 };
    // Zeroed first, so a failed decode leaves width and height 0 and rgba NULL.
    memset (result, 0, sizeof *result);
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct (png);
    int ok = readPixels (png, info, &source, result);
    png_destroy_read_struct (&png, &info, NULL);
    return ok;
}

typedef struct
{
    unsigned char* data;
    size_t size;
} Sink;

static void writeToSink (png_structp png, png_bytep data, size_t length)
{
    Sink* sink = png_get_io_ptr (png);
    // Grows the buffer on every write by exactly the bytes libpng hands over.
    sink->data = realloc (sink->data, sink->size + length);
    memcpy (sink->data + sink->size, data, length);
    sink->size += length;
}

static int writeRows (png_structp png, png_infop info, const unsigned char* rgba, unsigned width,
                      unsigned height, int withAlpha, Sink* sink)
{
    jmp_buf errorJump;
    png_set_error_fn (png, &errorJump, jumpOnError, ignoreWarning);

    if (setjmp (errorJump) != 0)
        return 0;

    png_set_write_fn (png, sink, writeToSink, NULL);
    png_set_IHDR (png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    // png_color_8 fields are red, green, blue, gray and alpha: 8 significant bits for each colour
    // and for alpha, none for gray.
    png_color_8 sigBit = { 8, 8, 8, 0, 8 };
    png_set_sBIT (png, info, &sigBit);
    png_write_info (png, info);
    // At 8-bit depth with 8 significant bits, the shift and the packing change no sample, so the
    // call sequence is kept without altering the output.
    png_set_shift (png, &sigBit);
    png_set_packing (png);

    const unsigned channels = withAlpha ? 4 : 3;
    unsigned char* row = malloc ((size_t) width * channels);

    for (unsigned y = 0; y < height; ++y)
    {
        // Copies the first 3 or 4 bytes of each 4-byte RGBA input pixel. With withAlpha 0 and
        // width 2, the row gets bytes 0 to 2 and 4 to 6 of the source row, dropping alpha.
        for (unsigned x = 0; x < width; ++x)
            memcpy (row + x * channels, rgba + ((size_t) y * width + x) * 4, channels);

        png_bytep rowPointer = row;
        png_write_rows (png, &rowPointer, 1);
    }

    free (row);
    png_write_end (png, info);
    return 1;
}

int SEQUENCE (Encode) (const unsigned char* rgba, unsigned width, unsigned height, int withAlpha,
                       unsigned char** png, size_t* size)
{
    Sink sink = { NULL, 0 };
    png_structp writer = png_create_write_struct (PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct (writer);
    int ok = writeRows (writer, info, rgba, width, height, withAlpha, &sink);
    png_destroy_write_struct (&writer, &info);
    *png = sink.data;
    *size = sink.size;
    // The caller receives the sink's buffer even on failure, where it may hold partial output. It
    // was grown with realloc, so the caller releases it with free().
    return ok;
}
