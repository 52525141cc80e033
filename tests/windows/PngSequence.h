// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's PNG calls, run through the system libpng (libpng...) or the Windows build's
// libpng subset (subset...). Pixels come out as 8-bit RGBA, freed by the caller with free().
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct
{
    unsigned width, height;
    int hasAlpha;
    unsigned char* rgba;
} DecodedPng;

int libpngDecode (const unsigned char* data, size_t size, DecodedPng* result);
int subsetDecode (const unsigned char* data, size_t size, DecodedPng* result);
int libpngEncode (const unsigned char* rgba, unsigned width, unsigned height, int withAlpha, unsigned char** png, size_t* size);
int subsetEncode (const unsigned char* rgba, unsigned width, unsigned height, int withAlpha, unsigned char** png, size_t* size);

#ifdef __cplusplus
}
#endif
