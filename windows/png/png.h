// SPDX-License-Identifier: GPL-3.0-or-later
/* The part of the libpng 1.6 interface that the framework's PNG reader and writer call, for the
   Windows build, where Debian has no MinGW libpng. Decoding and encoding are stb_image's and
   stb_image_write's (png.c); the names, types and constants are libpng's so that the framework's
   source compiles unchanged.

   PNG_SETJMP_SUPPORTED stays undefined: the framework's error callback then longjmps through
   png_struct's error_ptr, so png_struct is a complete type here. */
#ifndef TARVIK_PNG_SUBSET_H
#define TARVIK_PNG_SUBSET_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The native test links this subset beside the system libpng, under other names. */
#ifdef TARVIK_PNG_PREFIX
#include "png_prefix.h"
#endif

#define PNG_LIBPNG_VER_STRING "1.6.39"

#define PNG_COLOR_MASK_PALETTE 1
#define PNG_COLOR_MASK_COLOR 2
#define PNG_COLOR_MASK_ALPHA 4
#define PNG_COLOR_TYPE_GRAY 0
#define PNG_COLOR_TYPE_PALETTE (PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_PALETTE)
#define PNG_COLOR_TYPE_RGB (PNG_COLOR_MASK_COLOR)
#define PNG_COLOR_TYPE_RGB_ALPHA (PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_ALPHA)
#define PNG_COLOR_TYPE_GRAY_ALPHA (PNG_COLOR_MASK_ALPHA)
#define PNG_COLOR_TYPE_RGBA PNG_COLOR_TYPE_RGB_ALPHA
#define PNG_COLOR_TYPE_GA PNG_COLOR_TYPE_GRAY_ALPHA

#define PNG_INTERLACE_NONE 0
#define PNG_INTERLACE_ADAM7 1
#define PNG_COMPRESSION_TYPE_BASE 0
#define PNG_FILTER_TYPE_BASE 0

#define PNG_FILLER_BEFORE 0
#define PNG_FILLER_AFTER 1

#define PNG_INFO_tRNS 0x0010U

typedef unsigned char png_byte;
typedef uint16_t png_uint_16;
typedef uint32_t png_uint_32;
typedef size_t png_size_t;
typedef png_byte* png_bytep;
typedef const png_byte* png_const_bytep;
typedef png_byte** png_bytepp;
typedef char* png_charp;
typedef const char* png_const_charp;
typedef void* png_voidp;

typedef struct png_color_struct
{
    png_byte red, green, blue;
} png_color;
typedef png_color* png_colorp;
typedef const png_color* png_const_colorp;

typedef struct png_color_16_struct
{
    png_byte index;
    png_uint_16 red, green, blue, gray;
} png_color_16;
typedef png_color_16* png_color_16p;
typedef const png_color_16* png_const_color_16p;

typedef struct png_color_8_struct
{
    png_byte red, green, blue, gray, alpha;
} png_color_8;
typedef png_color_8* png_color_8p;
typedef const png_color_8* png_const_color_8p;

typedef struct png_struct_def png_struct;
typedef struct png_info_def png_info;
typedef png_struct* png_structp;
typedef png_struct* png_structrp;
typedef png_struct** png_structpp;
typedef png_info* png_infop;
typedef png_info* png_inforp;
typedef png_info** png_infopp;

typedef void (*png_error_ptr) (png_structp, png_const_charp);
typedef void (*png_rw_ptr) (png_structp, png_bytep, size_t);
typedef void (*png_flush_ptr) (png_structp);

struct png_struct_def
{
    /* Given to the error callback, which must not return (the framework's longjmps). */
    png_voidp error_ptr;
    png_error_ptr error_fn;
    png_error_ptr warning_fn;

    png_voidp io_ptr;
    png_rw_ptr read_data_fn;
    png_rw_ptr write_data_fn;
    png_flush_ptr output_flush_fn;

    int writing;

    /* Writing: the header from png_write_info and the rows given so far, packed. */
    png_uint_32 width, height;
    int channels;
    png_bytep rows;
    size_t rows_size, rows_capacity;
};

struct png_info_def
{
    png_uint_32 width, height;
    int bit_depth, color_type, interlace_type;
    png_uint_32 valid;

    png_byte trans_alpha[256];
    int num_trans;
    png_color_16 trans_color;

    /* Reading: the whole stream as read by png_read_info, then its pixels as 8-bit RGBA. */
    png_bytep stream;
    size_t stream_size;
};

png_structp png_create_read_struct (png_const_charp user_png_ver, png_voidp error_ptr,
                                    png_error_ptr error_fn, png_error_ptr warn_fn);
png_structp png_create_write_struct (png_const_charp user_png_ver, png_voidp error_ptr,
                                     png_error_ptr error_fn, png_error_ptr warn_fn);
png_infop png_create_info_struct (const png_struct* png_ptr);
void png_destroy_read_struct (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr);
void png_destroy_write_struct (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr);

void png_set_error_fn (png_structrp png_ptr, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warning_fn);
void png_set_read_fn (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn);
void png_set_write_fn (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn);
png_voidp png_get_io_ptr (const png_struct* png_ptr);
png_voidp png_get_error_ptr (const png_struct* png_ptr);

/* Reading. The result is always 8-bit RGBA rows, which is what the framework's transforms ask
   for; the transform calls are accepted and checked against that. */
void png_read_info (png_structrp png_ptr, png_inforp info_ptr);
png_uint_32 png_get_IHDR (const png_struct* png_ptr, const png_info* info_ptr, png_uint_32* width,
                          png_uint_32* height, int* bit_depth, int* color_type, int* interlace_method,
                          int* compression_method, int* filter_method);
png_uint_32 png_get_valid (const png_struct* png_ptr, const png_info* info_ptr, png_uint_32 flag);
png_uint_32 png_get_tRNS (const png_struct* png_ptr, png_inforp info_ptr, png_bytep* trans_alpha,
                          int* num_trans, png_color_16p* trans_color);
void png_set_expand (png_structrp png_ptr);
void png_set_strip_16 (png_structrp png_ptr);
void png_set_packing (png_structrp png_ptr);
void png_set_gray_to_rgb (png_structrp png_ptr);
void png_set_add_alpha (png_structrp png_ptr, png_uint_32 filler, int flags);
void png_set_filler (png_structrp png_ptr, png_uint_32 filler, int flags);
void png_read_image (png_structrp png_ptr, png_bytepp image);
void png_read_end (png_structrp png_ptr, png_inforp info_ptr);

/* Writing: 8-bit RGB or RGBA, not interlaced. */
void png_set_IHDR (const png_struct* png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height,
                   int bit_depth, int color_type, int interlace_method, int compression_method,
                   int filter_method);
void png_set_sBIT (const png_struct* png_ptr, png_inforp info_ptr, png_const_color_8p sig_bit);
void png_set_shift (png_structrp png_ptr, png_const_color_8p true_bits);
void png_write_info (png_structrp png_ptr, const png_info* info_ptr);
void png_write_rows (png_structrp png_ptr, png_bytepp row, png_uint_32 num_rows);
void png_write_end (png_structrp png_ptr, png_inforp info_ptr);

#ifdef __cplusplus
}
#endif

#endif
