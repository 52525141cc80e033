// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artwork
{

/** How a picture is written. The plug-in decodes all 304 pictures (~80 MB of pixels) when its
    editor opens, and most of that time is zlib's inflate whatever the encoding. Unfiltered rows
    leave the decoder the least to do on top of it (no unfiltering); zlib's level 9 then gives
    the smallest files of that kind, at no cost in decoding (README.md has the measurements). */
struct PngSettings
{
    int filters = 0x08;  // PNG_FILTER_NONE
    int level = 9;
};

/** For pictures only people look at, such as the contact sheet: small, and still quick to open. */
inline constexpr PngSettings compactPng { 0x10 | 0x20, 9 };  // PNG_FILTER_SUB | PNG_FILTER_UP

/** Encodes RGBA rows (8 or 16 bits per channel; 16-bit samples big-endian) to a PNG file image. */
std::vector<uint8_t> encodePng (const std::vector<uint8_t>& rgba, int width, int height,
                                int bitDepth, const PngSettings& = {});

/** Decodes a PNG into 8-bit RGBA (16-bit files are reduced). Throws on malformed input. */
std::vector<uint8_t> decodePngRgba8 (const std::vector<uint8_t>& file, int& width, int& height);

/** Decodes a non-interlaced RGBA PNG exactly as stored: 8 or 16 bits per channel (16-bit samples
    big-endian), as encodePng takes them. Ends the program on anything else. */
std::vector<uint8_t> decodePngRgbaRaw (const std::vector<uint8_t>& file, int& width, int& height, int& bitDepth);

std::vector<uint8_t> readFile (const std::string& path);
void writeFile (const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace artwork
