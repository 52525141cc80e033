// SPDX-License-Identifier: GPL-3.0-or-later
#include "Raster.h"

namespace artwork
{

// Clamps, then applies the sRGB curve: linear 0.5 becomes 1.055 × 0.5^(1/2.4) − 0.055 ≈ 0.735.
float linearToSrgb (float v)
{
    v = clamp01 (v);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f;
}

float srgbToLinear (float v)
{
    // Inverse of linearToSrgb; the input is not clamped.
    return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
}

namespace
{
    // Pixels are premultiplied but PNG stores straight alpha, so colour is divided by alpha first;
    // alpha is clamped and stays linear, and alpha 0 gives black.
    template <typename Store>
    void convert (const Image& image, Store&& store)
    {
        for (const auto& p : image.pixels)
        {
            const auto a = clamp01 (p.alpha);
            const auto c = a > 0 ? p.rgb * (1.0f / a) : Vec3 {};
            store (linearToSrgb (c.x), linearToSrgb (c.y), linearToSrgb (c.z), a);
        }
    }
}

std::vector<uint8_t> toRgba8 (const Image& image)
{
    std::vector<uint8_t> out;
    out.reserve (image.pixels.size() * 4);
    // Rounds to nearest: 0.5 × 255 = 127.5 becomes 128.
    const auto q = [] (float v) { return (uint8_t) std::lround (clamp01 (v) * 255.0f); };

    convert (image, [&] (float r, float g, float b, float a)
    {
        // A fully transparent pixel stores zeros, so that empty areas compress to nothing.
        const auto alpha = q (a);
        out.insert (out.end(), { alpha ? q (r) : uint8_t (0), alpha ? q (g) : uint8_t (0), alpha ? q (b) : uint8_t (0), alpha });
    });
    return out;
}

std::vector<uint8_t> toRgba16 (const Image& image)
{
    std::vector<uint8_t> out;
    out.reserve (image.pixels.size() * 8);
    const auto push = [&] (float v)
    {
        const auto s = (uint16_t) std::lround (clamp01 (v) * 65535.0f);
        // High byte first, as PNG stores 16-bit samples.
        out.push_back ((uint8_t) (s >> 8));
        out.push_back ((uint8_t) (s & 0xff));
    };

    convert (image, [&] (float r, float g, float b, float a) { push (r); push (g); push (b); push (a); });
    return out;
}

} // namespace artwork
