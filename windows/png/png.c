// SPDX-License-Identifier: GPL-3.0-or-later
/* The libpng subset of png.h over stb_image (decoding) and stb_image_write (encoding).

   Reading takes the whole stream at png_read_info, checking chunk CRCs with zlib as libpng does:
   a bad critical chunk is an error, a bad ancillary chunk is dropped. Ancillary chunks that libpng
   would ignore (a misplaced or malformed tRNS) are dropped before stb_image sees the stream, so
   both accept and refuse the same files. */
#include "png.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

// Declared before stb_image_write is included so the STBIW_ZLIB_COMPRESS macro below can name it.
static unsigned char* zlibCompress (unsigned char* data, int size, int* outSize, int quality);
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// stb_image_write then deflates through zlib's compress2 instead of its own compressor.
#define STBIW_ZLIB_COMPRESS zlibCompress
#include <stb_image_write.h>

/* libpng's default limits on image size. */
enum { maxDimension = 1000000 };

/* Transforms asked for, of those the framework uses; the result must come out as 8-bit RGBA. */
enum
{
    // Bits of PngState.transforms, set by the png_set_* calls and checked together in
    // checkTransforms.
    wantExpand = 1,
    wantStrip16 = 2,
    wantGrayToRgb = 4,
    wantFillerAfter = 8
};

// png comes first so the png_structp handed out by createStruct can be cast back to PngState, as
// the transform and read functions do.
typedef struct
{
    png_struct png;
    png_info* info; /* the info struct made for this png_struct: png_read_image is given only the latter */
    unsigned transforms;
    // Written as the alpha byte of every pixel when the image has neither an alpha channel nor a
    // tRNS chunk.
    png_byte filler;
} PngState;

// Every error path ends here, so code after a pngError call runs only when the error did not fire.
static void pngError (png_structrp png, const char* message)
{
    if (png->error_fn != NULL)
        png->error_fn (png, message);

    /* An error callback must not return: the caller's state is not consistent any more. */
    abort();
}

// Capacity starts at 4096 and doubles until it fits: from 0, needing 10000 goes 4096, 8192, 16384.
// pngError does not return, so the assignments below only see a non-null buffer.
static void* growBuffer (png_structrp png, png_bytep* buffer, size_t* capacity, size_t needed)
{
    if (needed <= *capacity)
        return *buffer;

    size_t newCapacity = *capacity < 4096 ? 4096 : *capacity;
    while (newCapacity < needed)
        newCapacity *= 2;

    png_bytep grown = realloc (*buffer, newCapacity);
    if (grown == NULL)
        pngError (png, "out of memory");

    *buffer = grown;
    *capacity = newCapacity;
    return grown;
}

static png_structp createStruct (png_voidp errorPtr, png_error_ptr errorFn, png_error_ptr warnFn, int writing)
{
    // calloc clears transforms, filler, info and every buffer pointer and size.
    PngState* r = calloc (1, sizeof (PngState));
    if (r == NULL)
        return NULL;

    r->png.error_ptr = errorPtr;
    r->png.error_fn = errorFn;
    r->png.warning_fn = warnFn;
    r->png.writing = writing;
    return &r->png;
}

png_structp png_create_read_struct (png_const_charp version, png_voidp errorPtr, png_error_ptr errorFn, png_error_ptr warnFn)
{
    (void) version;
    return createStruct (errorPtr, errorFn, warnFn, 0);
}

png_structp png_create_write_struct (png_const_charp version, png_voidp errorPtr, png_error_ptr errorFn, png_error_ptr warnFn)
{
    (void) version;
    return createStruct (errorPtr, errorFn, warnFn, 1);
}

png_infop png_create_info_struct (const png_struct* png)
{
    if (png == NULL)
        return NULL;

    png_infop info = calloc (1, sizeof (png_info));
    if (info != NULL)
        ((PngState*) png)->info = info;
    return info;
}

static void destroyInfo (png_infopp info)
{
    if (info == NULL || *info == NULL)
        return;

    // stream holds the chunks png_read_info kept, and goes with the info struct.
    free ((*info)->stream);
    free (*info);
    *info = NULL;
}

static void destroyStruct (png_structpp png)
{
    if (png == NULL || *png == NULL)
        return;

    // rows holds the written rows; freeing *png frees the whole PngState, since png is its first
    // member.
    free ((*png)->rows);
    free (*png);
    *png = NULL;
}

void png_destroy_read_struct (png_structpp png, png_infopp info, png_infopp endInfo)
{
    destroyInfo (info);
    destroyInfo (endInfo);
    destroyStruct (png);
}

void png_destroy_write_struct (png_structpp png, png_infopp info)
{
    destroyInfo (info);
    destroyStruct (png);
}

void png_set_error_fn (png_structrp png, png_voidp errorPtr, png_error_ptr errorFn, png_error_ptr warningFn)
{
    png->error_ptr = errorPtr;
    png->error_fn = errorFn;
    png->warning_fn = warningFn;
}

void png_set_read_fn (png_structrp png, png_voidp ioPtr, png_rw_ptr readFn)
{
    png->io_ptr = ioPtr;
    png->read_data_fn = readFn;
}

void png_set_write_fn (png_structrp png, png_voidp ioPtr, png_rw_ptr writeFn, png_flush_ptr flushFn)
{
    png->io_ptr = ioPtr;
    png->write_data_fn = writeFn;
    png->output_flush_fn = flushFn;
}

png_voidp png_get_io_ptr (const png_struct* png) { return png != NULL ? png->io_ptr : NULL; }
png_voidp png_get_error_ptr (const png_struct* png) { return png != NULL ? png->error_ptr : NULL; }

/* -------- Reading -------- */

static uint32_t bigEndian32 (const png_byte* p)
{
    // PNG stores its integers most significant byte first.
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
}

/* Reads exactly `size` bytes into the stream buffer. A short read (the framework's callback
   leaves the rest alone) shows up as zeros, which fail the next chunk's CRC. */
static png_bytep readInto (png_structrp png, png_inforp info, size_t* capacity, size_t size)
{
    // growBuffer may move info->stream, so the write position is taken after it.
    growBuffer (png, &info->stream, capacity, info->stream_size + size);
    png_bytep at = info->stream + info->stream_size;
    memset (at, 0, size);
    png->read_data_fn (png, at, size);
    info->stream_size += size;
    return at;
}

static int isValidHeader (const png_info* info)
{
    // For each colour type, a mask with bit n set when a bit depth of n is allowed.
    static const struct { int colorType; unsigned depths; } allowed[] = {
        { PNG_COLOR_TYPE_GRAY, (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8) | (1u << 16) },
        { PNG_COLOR_TYPE_RGB, (1u << 8) | (1u << 16) },
        { PNG_COLOR_TYPE_PALETTE, (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8) },
        { PNG_COLOR_TYPE_GRAY_ALPHA, (1u << 8) | (1u << 16) },
        { PNG_COLOR_TYPE_RGB_ALPHA, (1u << 8) | (1u << 16) },
    };

    if (info->width == 0 || info->height == 0 || info->width > maxDimension || info->height > maxDimension)
        return 0;

    // RGB at depth 8 finds bit 8 in its mask and passes; RGB at depth 4 does not. The depth <= 16
    // test keeps the shift in range.
    for (size_t i = 0; i < sizeof allowed / sizeof allowed[0]; ++i)
        if (allowed[i].colorType == info->color_type)
            return info->bit_depth <= 16 && (allowed[i].depths & (1u << info->bit_depth)) != 0;

    return 0;
}

/* What libpng keeps of a tRNS chunk; 0 means it ignores the chunk (with a warning). */
static int readTransparency (png_inforp info, const png_byte* data, uint32_t length, uint32_t paletteSize)
{
    // Only the first tRNS is kept; a later one is dropped.
    if ((info->valid & PNG_INFO_tRNS) != 0)
        return 0;

    switch (info->color_type)
    {
        case PNG_COLOR_TYPE_GRAY:
            if (length != 2)
                return 0;
            info->trans_color.gray = (png_uint_16) ((data[0] << 8) | data[1]);
            info->num_trans = 1;
            break;

        case PNG_COLOR_TYPE_RGB:
            if (length != 6)
                return 0;
            info->trans_color.red = (png_uint_16) ((data[0] << 8) | data[1]);
            info->trans_color.green = (png_uint_16) ((data[2] << 8) | data[3]);
            info->trans_color.blue = (png_uint_16) ((data[4] << 8) | data[5]);
            info->num_trans = 1;
            break;

        case PNG_COLOR_TYPE_PALETTE:
            // The palette must come first, with at most one alpha per entry: after a 12-byte PLTE
            // (4 entries), a tRNS of 1 to 4 bytes is kept.
            if (paletteSize == 0 || length == 0 || length > paletteSize)
                return 0;
            memcpy (info->trans_alpha, data, length);
            info->num_trans = (int) length;
            break;

        default: /* a colour type with alpha has no use for it */
            return 0;
    }

    info->valid |= PNG_INFO_tRNS;
    return 1;
}

// In the PNG format, bit 5 of a chunk type's first byte is clear (an upper-case letter) for
// critical chunks.
static int isCritical (const png_byte* type) { return (type[0] & 0x20) == 0; }

void png_read_info (png_structrp png, png_inforp info)
{
    static const png_byte signature[8] = { 137, 'P', 'N', 'G', '\r', '\n', 26, '\n' };
    size_t capacity = 0;
    uint32_t paletteSize = 0;
    int seenData = 0;

    // The stream is gathered again from its start; capacity begins at 0, so the first readInto
    // reallocates whatever buffer info->stream already has.
    info->stream_size = 0;
    if (memcmp (readInto (png, info, &capacity, 8), signature, 8) != 0)
        pngError (png, "Not a PNG file");

    for (int first = 1;; first = 0)
    {
        // Where this chunk begins in the stream, so a dropped chunk can be cut off again.
        const size_t chunkStart = info->stream_size;
        const uint32_t length = bigEndian32 (readInto (png, info, &capacity, 8));
        // The PNG format limits chunk lengths to 2^31 - 1.
        if (length > 0x7fffffffu)
            pngError (png, "PNG unsigned integer out of range");

        // The data and the four CRC bytes; the length and type came in the eight bytes before.
        readInto (png, info, &capacity, (size_t) length + 4);
        // Taken only now because readInto may have moved the buffer.
        const png_byte* type = info->stream + chunkStart + 4;
        const png_byte* data = type + 4;

        for (int i = 0; i < 4; ++i)
            if (! ((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                pngError (png, "invalid chunk type");

        // The CRC covers the type and data but not the length, hence length + 4 bytes from type.
        const uLong crc = crc32 (crc32 (0L, Z_NULL, 0), type, length + 4);
        int keep = crc == bigEndian32 (data + length);

        // A bad ancillary chunk only has keep cleared and is dropped below.
        if (! keep && isCritical (type))
            pngError (png, "CRC error");

        if (first && memcmp (type, "IHDR", 4) != 0)
            pngError (png, "missing IHDR");

        if (keep && memcmp (type, "IHDR", 4) == 0)
        {
            // An IHDR anywhere but first, or of any length but 13, is an error.
            if (! first || length != 13)
                pngError (png, "IHDR: invalid");

            info->width = bigEndian32 (data);
            info->height = bigEndian32 (data + 4);
            info->bit_depth = data[8];
            info->color_type = data[9];
            info->interlace_type = data[12];

            // Compression and filter methods must be 0, and interlace 0 or 1.
            if (! isValidHeader (info) || data[10] != 0 || data[11] != 0 || data[12] > 1)
                pngError (png, "IHDR: invalid");
        }
        else if (keep && memcmp (type, "PLTE", 4) == 0)
        {
            // Entries are three bytes each; readTransparency uses the count to bound a palette
            // tRNS.
            paletteSize = length / 3;
        }
        else if (keep && memcmp (type, "tRNS", 4) == 0)
        {
            // A tRNS after image data, or one readTransparency refuses, is dropped, so stb_image
            // never sees it.
            keep = ! seenData && readTransparency (info, data, length, paletteSize);
        }
        else if (memcmp (type, "IDAT", 4) == 0)
        {
            // No keep test: a bad IDAT CRC has already raised an error, IDAT being critical.
            seenData = 1;
        }

        // Cutting stream_size back removes the chunk; the next read overwrites its bytes.
        if (! keep)
            info->stream_size = chunkStart;

        // IEND ends the loop and stays in the stream; nothing after it is read.
        if (memcmp (type, "IEND", 4) == 0)
            break;
    }

    // A file with no IDAT before IEND is refused here rather than by the decoder.
    if (! seenData)
        pngError (png, "Not enough image data");
}

png_uint_32 png_get_IHDR (const png_struct* png, const png_info* info, png_uint_32* width, png_uint_32* height,
                          int* bitDepth, int* colorType, int* interlace, int* compression, int* filter)
{
    if (png == NULL || info == NULL)
        return 0;

    if (width != NULL) *width = info->width;
    if (height != NULL) *height = info->height;
    if (bitDepth != NULL) *bitDepth = info->bit_depth;
    if (colorType != NULL) *colorType = info->color_type;
    if (interlace != NULL) *interlace = info->interlace_type;
    // png_read_info accepts no other methods, so these are reported as constants.
    if (compression != NULL) *compression = PNG_COMPRESSION_TYPE_BASE;
    if (filter != NULL) *filter = PNG_FILTER_TYPE_BASE;
    return 1;
}

png_uint_32 png_get_valid (const png_struct* png, const png_info* info, png_uint_32 flag)
{
    return png != NULL && info != NULL ? info->valid & flag : 0;
}

png_uint_32 png_get_tRNS (const png_struct* png, png_inforp info, png_bytep* transAlpha, int* numTrans,
                          png_color_16p* transColor)
{
    if (png == NULL || info == NULL || (info->valid & PNG_INFO_tRNS) == 0)
        return 0;

    if (transAlpha != NULL)
        *transAlpha = info->color_type == PNG_COLOR_TYPE_PALETTE ? info->trans_alpha : NULL;
    if (transColor != NULL)
        *transColor = info->color_type == PNG_COLOR_TYPE_PALETTE ? NULL : &info->trans_color;
    if (numTrans != NULL)
        *numTrans = info->num_trans;
    return PNG_INFO_tRNS;
}

void png_set_expand (png_structrp png) { ((PngState*) png)->transforms |= wantExpand; }
void png_set_strip_16 (png_structrp png) { ((PngState*) png)->transforms |= wantStrip16; }
void png_set_packing (png_structrp png) { (void) png; /* rows are 8-bit already */ }
void png_set_gray_to_rgb (png_structrp png) { ((PngState*) png)->transforms |= wantGrayToRgb; }

// Only PNG_FILLER_AFTER, the RGBA order stb_image produces, is accepted.
void png_set_filler (png_structrp png, png_uint_32 filler, int flags)
{
    if (flags != PNG_FILLER_AFTER)
        pngError (png, "only a filler after the colour is supported");

    ((PngState*) png)->transforms |= wantFillerAfter;
    ((PngState*) png)->filler = (png_byte) filler;
}

// Handled as a filler: both set the byte written where the image has no alpha.
void png_set_add_alpha (png_structrp png, png_uint_32 filler, int flags) { png_set_filler (png, filler, flags); }

/* The transforms that turn this image into 8-bit RGBA, which is all stb_image gives. */
static void checkTransforms (png_structrp png, const png_info* info)
{
    const unsigned have = ((PngState*) png)->transforms;
    // A 4-bit palette image needs png_set_expand and the filler; a 16-bit grey one needs
    // png_set_strip_16, png_set_gray_to_rgb and the filler.
    const int needsExpand = info->color_type == PNG_COLOR_TYPE_PALETTE || info->bit_depth < 8
                         || (info->valid & PNG_INFO_tRNS) != 0;
    const int isGray = (info->color_type & PNG_COLOR_MASK_COLOR) == 0;

    // The filler is asked for whatever the colour type.
    if ((needsExpand && ! (have & wantExpand)) || (info->bit_depth == 16 && ! (have & wantStrip16))
        || (isGray && ! (have & wantGrayToRgb)) || ! (have & wantFillerAfter))
        pngError (png, "this libpng subset reads to 8-bit RGBA only");
}

// rows must hold height pointers, each to width * 4 bytes, into which the decoded image is copied.
void png_read_image (png_structrp png, png_bytepp rows)
{
    png_inforp info = ((PngState*) png)->info;
    checkTransforms (png, info);

    int width = 0, height = 0, channels = 0;
    /* stb_image keeps the high byte of 16-bit samples, as png_set_strip_16 does. */
    stbi_uc* pixels = stbi_load_from_memory (info->stream, (int) info->stream_size, &width, &height, &channels, 4);

    if (pixels == NULL)
        pngError (png, stbi_failure_reason());

    // stb_image decodes the kept stream, so its size is checked against the IHDR png_read_info
    // read.
    if ((png_uint_32) width != info->width || (png_uint_32) height != info->height)
    {
        stbi_image_free (pixels);
        pngError (png, "decoded size differs from IHDR");
    }

    // Images with alpha or tRNS keep the alpha stb_image decoded; others get the filler byte
    // instead.
    const int hasAlpha = (info->color_type & PNG_COLOR_MASK_ALPHA) != 0 || (info->valid & PNG_INFO_tRNS) != 0;
    const size_t stride = (size_t) width * 4;

    for (int y = 0; y < height; ++y)
    {
        memcpy (rows[y], pixels + stride * (size_t) y, stride);

        if (! hasAlpha)
            for (int x = 0; x < width; ++x)
                rows[y][x * 4 + 3] = ((PngState*) png)->filler;
    }

    stbi_image_free (pixels);
}

void png_read_end (png_structrp png, png_inforp info)
{
    /* png_read_info has read up to IEND already. */
    (void) png;
    (void) info;
}

/* -------- Writing -------- */

static unsigned char* zlibCompress (unsigned char* data, int size, int* outSize, int quality)
{
    (void) quality;
    // compressBound gives zlib's worst case; compress2 then sets bound to the actual size.
    uLongf bound = compressBound ((uLong) size);
    unsigned char* out = STBIW_MALLOC (bound);

    // On failure the buffer is freed and NULL returned, with outSize left alone.
    if (out == NULL || compress2 (out, &bound, data, (uLong) size, Z_DEFAULT_COMPRESSION) != Z_OK)
    {
        STBIW_FREE (out);
        return NULL;
    }

    *outSize = (int) bound;
    return out;
}

// Only records the values; png_write_info checks them.
void png_set_IHDR (const png_struct* png, png_inforp info, png_uint_32 width, png_uint_32 height, int bitDepth,
                   int colorType, int interlace, int compression, int filter)
{
    (void) png;
    (void) compression;
    (void) filter;
    info->width = width;
    info->height = height;
    info->bit_depth = bitDepth;
    info->color_type = colorType;
    info->interlace_type = interlace;
}

void png_set_sBIT (const png_struct* png, png_inforp info, png_const_color_8p sigBit)
{
    /* All eight bits of every sample are significant in what is written. */
    (void) png;
    (void) info;
    (void) sigBit;
}

void png_set_shift (png_structrp png, png_const_color_8p trueBits)
{
    // Any colour whose samples are not 8 bits wide is refused.
    if (trueBits->red != 8 || trueBits->green != 8 || trueBits->blue != 8)
        pngError (png, "only 8-bit samples are written");
}

void png_write_info (png_structrp png, const png_info* info)
{
    if (info->bit_depth != 8 || info->interlace_type != PNG_INTERLACE_NONE
        || (info->color_type != PNG_COLOR_TYPE_RGB && info->color_type != PNG_COLOR_TYPE_RGB_ALPHA)
        || info->width == 0 || info->height == 0 || info->width > maxDimension || info->height > maxDimension)
        pngError (png, "this libpng subset writes 8-bit RGB or RGBA only");

    // Copied into png_struct because png_write_rows and png_write_end are given only that.
    png->width = info->width;
    png->height = info->height;
    png->channels = info->color_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
    // Rows of an earlier image are discarded; the buffer itself is kept.
    png->rows_size = 0;
}

void png_write_rows (png_structrp png, png_bytepp rows, png_uint_32 numRows)
{
    // For example, 100 pixels of RGBA give a stride of 400 bytes.
    const size_t stride = (size_t) png->width * (size_t) png->channels;

    for (png_uint_32 i = 0; i < numRows; ++i)
    {
        // rows_size / stride rows are already buffered; one beyond the height is an error.
        if (png->rows_size / stride >= png->height)
            pngError (png, "too many rows");

        growBuffer (png, &png->rows, &png->rows_capacity, png->rows_size + stride);
        // Rows are buffered because stb_image_write encodes the whole image in one call, at
        // png_write_end.
        memcpy (png->rows + png->rows_size, rows[i], stride);
        png->rows_size += stride;
    }
}

static void writeToCallback (void* context, void* data, int size)
{
    png_structp png = context;
    // The encoded bytes go to the caller's write function with png as its struct.
    png->write_data_fn (png, data, (size_t) size);
}

void png_write_end (png_structrp png, png_inforp info)
{
    (void) info;
    const int stride = (int) png->width * png->channels;

    // Every row must have been written: with stride 400 and height 50, rows_size must be 20000.
    if (png->rows_size != (size_t) stride * png->height)
        pngError (png, "not enough rows");

    if (! stbi_write_png_to_func (writeToCallback, png, (int) png->width, (int) png->height, png->channels,
                                  png->rows, stride))
        pngError (png, "encoding failed");

    // The flush function is optional; a NULL one is skipped.
    if (png->output_flush_fn != NULL)
        png->output_flush_fn (png);
}
