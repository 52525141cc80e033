#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artwork
{

/** How a picture is written. The plug-in decodes ~80 MB of pixels when its editor opens, so the
    defaults favour decoding speed. Rows choose between the "sub" and "up" filters only: undoing
    them is a byte add. libpng's full search picks Paeth for many rows, and the knob strip then
    takes ~1.5 times the instructions to decode for files only 0.4 % smaller. zlib's strongest
    level costs time only here, and smaller files inflate no slower. */
struct PngSettings
{
    int filters = 0x10 | 0x20;  // PNG_FILTER_SUB | PNG_FILTER_UP
    int level = 9;
};

/** Encodes RGBA rows (8 or 16 bits per channel; 16-bit samples big-endian) to a PNG file image. */
std::vector<uint8_t> encodePng (const std::vector<uint8_t>& rgba, int width, int height,
                                int bitDepth, const PngSettings& = {});

/** Decodes a PNG into 8-bit RGBA (16-bit files are reduced). Throws on malformed input. */
std::vector<uint8_t> decodePngRgba8 (const std::vector<uint8_t>& file, int& width, int& height);

std::vector<uint8_t> readFile (const std::string& path);
void writeFile (const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace artwork
