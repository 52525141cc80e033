// SPDX-License-Identifier: GPL-3.0-or-later
/* The libjpeg stub's functions: decoding fails through the error manager, encoding writes
   nothing, and memory from the allocator lives until the destroy call. */
#include "jpeglib.h"

#include <stdlib.h>
#include <string.h>

// Each allocation is this header followed by the caller's bytes; the headers form a list starting
// at cinfo->mem->blocks, which destroyMemoryManager walks to free them all.
struct tarvik_jpeg_block
{
    // The block allocated just before this one, so the list runs newest first.
    struct tarvik_jpeg_block* next;
    /* Aligned for any sample or pointer array handed out after it. */
    max_align_t data[];
};

// The pool id is ignored, so every block lives until the destroy call. If malloc fails, error_exit
// runs; if it returns, as the one jpeg_std_error installs does, NULL comes back to the caller.
static void* allocSmall (j_common_ptr cinfo, int pool_id, size_t size)
{
    (void) pool_id;
    struct tarvik_jpeg_block* block = malloc (sizeof (struct tarvik_jpeg_block) + size);

    if (block == NULL)
    {
        if (cinfo->err != NULL && cinfo->err->error_exit != NULL)
            cinfo->err->error_exit (cinfo);
        return NULL;
    }

    // Memory handed out is zeroed, so callers see cleared structs and arrays.
    memset (block->data, 0, size);
    block->next = cinfo->mem->blocks;
    cinfo->mem->blocks = block;
    return block->data;
}

// One block holds the row pointers and one block each row: 3 rows of 100 samples make four blocks,
// 3 * sizeof (JSAMPROW) bytes, then three of 100 bytes. If a row fails, NULL is returned and the
// blocks already made stay listed until destroy frees them.
static JSAMPARRAY allocSampleArray (j_common_ptr cinfo, int pool_id, JDIMENSION samplesPerRow, JDIMENSION numRows)
{
    JSAMPARRAY rows = allocSmall (cinfo, pool_id, numRows * sizeof (JSAMPROW));

    if (rows == NULL)
        return NULL;

    for (JDIMENSION i = 0; i < numRows; ++i)
        if ((rows[i] = allocSmall (cinfo, pool_id, samplesPerRow)) == NULL)
            return NULL;

    return rows;
}

static void createMemoryManager (j_common_ptr cinfo)
{
    // calloc leaves blocks NULL, the empty list; if it fails, mem stays NULL and
    // destroyMemoryManager returns at once.
    cinfo->mem = calloc (1, sizeof (struct jpeg_memory_mgr));

    if (cinfo->mem != NULL)
    {
        cinfo->mem->alloc_small = allocSmall;
        cinfo->mem->alloc_sarray = allocSampleArray;
    }
}

static void destroyMemoryManager (j_common_ptr cinfo)
{
    if (cinfo->mem == NULL)
        return;

    for (struct tarvik_jpeg_block* block = cinfo->mem->blocks; block != NULL;)
    {
        // next is read before the free because it lives in the block being released.
        struct tarvik_jpeg_block* next = block->next;
        free (block);
        block = next;
    }

    free (cinfo->mem);
    cinfo->mem = NULL;
}

// The decoding entry points report failure through here so the caller's error handler runs; if
// error_exit returns, each of them returns its own failure value.
static void fail (j_common_ptr cinfo)
{
    if (cinfo->err != NULL && cinfo->err->error_exit != NULL)
        cinfo->err->error_exit (cinfo);
}

static void noMessage (j_common_ptr cinfo) { (void) cinfo; }
static void noEmit (j_common_ptr cinfo, int level) { (void) cinfo; (void) level; }
// An empty string, so a caller that prints the formatted message prints nothing.
static void noFormat (j_common_ptr cinfo, char* buffer) { (void) cinfo; buffer[0] = 0; }
static void exitQuietly (j_common_ptr cinfo) { (void) cinfo; }

struct jpeg_error_mgr* jpeg_std_error (struct jpeg_error_mgr* err)
{
    // Clearing the whole struct also zeroes msg_code and num_warnings; a caller that wants control
    // on failure sets its own error_exit after this call.
    memset (err, 0, sizeof *err);
    err->error_exit = exitQuietly;
    err->emit_message = noEmit;
    err->output_message = noMessage;
    err->format_message = noFormat;
    err->reset_error_mgr = noMessage;
    return err;
}

/* As libjpeg does, creation clears the struct but keeps the caller's error manager and client
   data. The compress and decompress structs begin with the same common fields. */
static void create (j_common_ptr cinfo, size_t structsize, boolean isDecompressor)
{
    // Saved before the memset, which would wipe them.
    struct jpeg_error_mgr* err = cinfo->err;
    void* clientData = cinfo->client_data;
    memset (cinfo, 0, structsize);
    cinfo->err = err;
    cinfo->client_data = clientData;
    cinfo->is_decompressor = isDecompressor;
    createMemoryManager (cinfo);
}

void jpeg_CreateCompress (j_compress_ptr cinfo, int version, size_t structsize)
{
    (void) version;
    create ((j_common_ptr) cinfo, structsize, FALSE);
}

void jpeg_CreateDecompress (j_decompress_ptr cinfo, int version, size_t structsize)
{
    (void) version;
    create ((j_common_ptr) cinfo, structsize, TRUE);
}

// Destroying only frees the allocator's memory; the source and destination managers are left
// alone.
void jpeg_destroy_compress (j_compress_ptr cinfo) { destroyMemoryManager ((j_common_ptr) cinfo); }
void jpeg_destroy_decompress (j_decompress_ptr cinfo) { destroyMemoryManager ((j_common_ptr) cinfo); }

int jpeg_read_header (j_decompress_ptr cinfo, boolean require_image)
{
    (void) require_image;
    // Decoding stops here, before any byte is read from the source.
    fail ((j_common_ptr) cinfo);
    return 0;
}

void jpeg_calc_output_dimensions (j_decompress_ptr cinfo) { fail ((j_common_ptr) cinfo); }

boolean jpeg_start_decompress (j_decompress_ptr cinfo)
{
    fail ((j_common_ptr) cinfo);
    return FALSE;
}

JDIMENSION jpeg_read_scanlines (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines)
{
    (void) scanlines;
    (void) max_lines;
    fail ((j_common_ptr) cinfo);
    return 0;
}

boolean jpeg_finish_decompress (j_decompress_ptr cinfo)
{
    (void) cinfo;
    return TRUE;
}

boolean jpeg_resync_to_restart (j_decompress_ptr cinfo, int desired)
{
    (void) cinfo;
    (void) desired;
    return FALSE;
}

// Encoder settings are accepted and ignored, since no image data is coded.
void jpeg_set_defaults (j_compress_ptr cinfo) { (void) cinfo; }

void jpeg_set_quality (j_compress_ptr cinfo, int quality, boolean force_baseline)
{
    (void) cinfo;
    (void) quality;
    (void) force_baseline;
}

void jpeg_start_compress (j_compress_ptr cinfo, boolean write_all_tables)
{
    (void) write_all_tables;
    // The caller's write loop counts from 0 towards image_height.
    cinfo->next_scanline = 0;
}

/* Callers loop until next_scanline reaches the height, so it advances though nothing is coded. */
JDIMENSION jpeg_write_scanlines (j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines)
{
    (void) scanlines;
    // Takes at most the rows left: with image_height 10, next_scanline 8 and num_lines 5, left is
    // 2, 2 rows are reported and next_scanline becomes 10.
    JDIMENSION left = cinfo->image_height - cinfo->next_scanline;
    JDIMENSION written = num_lines < left ? num_lines : left;
    cinfo->next_scanline += written;
    return written;
}

void jpeg_finish_compress (j_compress_ptr cinfo)
{
    // The destination manager gets its end call as after a real encode; jpeg_start_compress here
    // does not call init_destination.
    if (cinfo->dest != NULL && cinfo->dest->term_destination != NULL)
        cinfo->dest->term_destination (cinfo);
}
