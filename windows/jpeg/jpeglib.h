// SPDX-License-Identifier: GPL-3.0-or-later
/* Enough of the libjpeg interface for the framework's JPEG reader and writer to compile and run
   in the Windows build, where Debian has no MinGW libjpeg. The plug-in embeds no JPEG, so
   decoding always fails through the error manager and the writer produces no image data.
   The functions live in jpeg.c: defined here, they were inlined and the framework's error-handler
   setup optimised away. */
#ifndef TARVIK_JPEGLIB_STUB_H
#define TARVIK_JPEGLIB_STUB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Passed by the create macros below; jpeg_CreateCompress and jpeg_CreateDecompress ignore it.
#define JPEG_LIB_VERSION 80

// One byte, with TRUE and FALSE defined only if nothing else has defined them.
typedef unsigned char boolean;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Samples are 8-bit; a sample array is a table of row pointers, as alloc_sarray builds it.
typedef unsigned char JSAMPLE;
typedef JSAMPLE* JSAMPROW;
typedef JSAMPROW* JSAMPARRAY;
typedef unsigned char JOCTET;
typedef unsigned int JDIMENSION;

// Pool ids are passed through, but the allocator behind alloc_small ignores them.
#define JPOOL_PERMANENT 0
#define JPOOL_IMAGE 1

// Declared so code naming these values compiles; the stub's functions read neither setting.
typedef enum { JCS_UNKNOWN, JCS_GRAYSCALE, JCS_RGB, JCS_YCbCr, JCS_CMYK, JCS_YCCK } J_COLOR_SPACE;
typedef enum { JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT } J_DCT_METHOD;

typedef struct jpeg_common_struct* j_common_ptr;
typedef struct jpeg_compress_struct* j_compress_ptr;
typedef struct jpeg_decompress_struct* j_decompress_ptr;

// On a failure the stub calls only error_exit; jpeg_std_error points every hook at a function that
// does nothing.
struct jpeg_error_mgr
{
    void (*error_exit) (j_common_ptr cinfo);
    void (*emit_message) (j_common_ptr cinfo, int msg_level);
    void (*output_message) (j_common_ptr cinfo);
    void (*format_message) (j_common_ptr cinfo, char* buffer);
    void (*reset_error_mgr) (j_common_ptr cinfo);
    int msg_code;
    long num_warnings;
};

/* Allocations are freed by the destroy calls (JPOOL_IMAGE ones too: nothing here is reused). */
struct tarvik_jpeg_block;

// The two allocators the create calls install, plus the head of their block list, which the
// destroy calls free.
struct jpeg_memory_mgr
{
    void* (*alloc_small) (j_common_ptr cinfo, int pool_id, size_t sizeofobject);
    JSAMPARRAY (*alloc_sarray) (j_common_ptr cinfo, int pool_id, JDIMENSION samplesperrow, JDIMENSION numrows);
    struct tarvik_jpeg_block* blocks;
};

// Declared so a reader can install one; the stub's decoding functions fail without reading from
// it.
struct jpeg_source_mgr
{
    const JOCTET* next_input_byte;
    size_t bytes_in_buffer;
    void (*init_source) (j_decompress_ptr cinfo);
    boolean (*fill_input_buffer) (j_decompress_ptr cinfo);
    void (*skip_input_data) (j_decompress_ptr cinfo, long num_bytes);
    boolean (*resync_to_restart) (j_decompress_ptr cinfo, int desired);
    void (*term_source) (j_decompress_ptr cinfo);
};

// Of these hooks only term_destination is called, by jpeg_finish_compress.
struct jpeg_destination_mgr
{
    JOCTET* next_output_byte;
    size_t free_in_buffer;
    void (*init_destination) (j_compress_ptr cinfo);
    boolean (*empty_output_buffer) (j_compress_ptr cinfo);
    void (*term_destination) (j_compress_ptr cinfo);
};

// One macro keeps every struct starting with the same fields in the same order, which makes the
// casts to j_common_ptr valid.
#define jpeg_common_fields \
    struct jpeg_error_mgr* err; \
    struct jpeg_memory_mgr* mem; \
    void* client_data; \
    boolean is_decompressor; \
    int global_state

struct jpeg_common_struct
{
    jpeg_common_fields;
};

struct jpeg_compress_struct
{
    jpeg_common_fields;
    struct jpeg_destination_mgr* dest;
    JDIMENSION image_width, image_height;
    int input_components;
    J_COLOR_SPACE in_color_space;
    boolean write_JFIF_header;
    unsigned short X_density, Y_density;
    J_DCT_METHOD dct_method;
    boolean optimize_coding;
    // jpeg_write_scanlines advances this towards image_height; the settings above it are stored
    // but not read by the stub.
    JDIMENSION next_scanline;
};

struct jpeg_decompress_struct
{
    jpeg_common_fields;
    struct jpeg_source_mgr* src;
    JDIMENSION image_width, image_height;
    J_COLOR_SPACE out_color_space;
    JDIMENSION output_width, output_height;
    JDIMENSION output_scanline;
};

struct jpeg_error_mgr* jpeg_std_error (struct jpeg_error_mgr* err);

void jpeg_CreateCompress (j_compress_ptr cinfo, int version, size_t structsize);
void jpeg_CreateDecompress (j_decompress_ptr cinfo, int version, size_t structsize);
// sizeof tells creation how much of the caller's struct to clear.
#define jpeg_create_compress(cinfo) \
    jpeg_CreateCompress ((cinfo), JPEG_LIB_VERSION, sizeof (struct jpeg_compress_struct))
#define jpeg_create_decompress(cinfo) \
    jpeg_CreateDecompress ((cinfo), JPEG_LIB_VERSION, sizeof (struct jpeg_decompress_struct))
void jpeg_destroy_compress (j_compress_ptr cinfo);
void jpeg_destroy_decompress (j_decompress_ptr cinfo);

// These decoding calls fail through the error manager, except finish and resync, which return at
// once without work.
int jpeg_read_header (j_decompress_ptr cinfo, boolean require_image);
void jpeg_calc_output_dimensions (j_decompress_ptr cinfo);
boolean jpeg_start_decompress (j_decompress_ptr cinfo);
JDIMENSION jpeg_read_scanlines (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines);
boolean jpeg_finish_decompress (j_decompress_ptr cinfo);
boolean jpeg_resync_to_restart (j_decompress_ptr cinfo, int desired);

void jpeg_set_defaults (j_compress_ptr cinfo);
void jpeg_set_quality (j_compress_ptr cinfo, int quality, boolean force_baseline);
// start_compress resets next_scanline, write_scanlines advances it and finish_compress calls
// term_destination; no bytes are coded.
void jpeg_start_compress (j_compress_ptr cinfo, boolean write_all_tables);
JDIMENSION jpeg_write_scanlines (j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines);
void jpeg_finish_compress (j_compress_ptr cinfo);

#ifdef __cplusplus
}
#endif

#endif
