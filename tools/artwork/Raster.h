// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace artwork
{

constexpr float pi = 3.14159265358979f;

inline float clamp01 (float v)                     { return std::min (1.0f, std::max (0.0f, v)); }
inline float mix (float a, float b, float t)       { return a + (b - a) * t; }
inline float smoothstep (float e0, float e1, float v)
{
    const auto t = clamp01 ((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

/** Fraction of a soft-edged disc of radius `radius` covering a point `distance` from its centre. */
inline float softDisc (float distance, float radius, float softness)
{
    return 0.5f * std::erfc ((distance - radius) / (softness * 1.41421356f));
}

struct Vec3
{
    float x = 0, y = 0, z = 0;

    Vec3 operator+ (Vec3 o) const   { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator- (Vec3 o) const   { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator* (float s) const  { return { x * s, y * s, z * s }; }
    Vec3 operator* (Vec3 o) const   { return { x * o.x, y * o.y, z * o.z }; }
    float dot (Vec3 o) const        { return x * o.x + y * o.y + z * o.z; }
    Vec3 normalised() const         { const auto l = std::sqrt (dot (*this)); return l > 0 ? *this * (1.0f / l) : *this; }
};

inline Vec3 mix (Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

/** Linear-light RGB with premultiplied alpha; everything is shaded in linear light. */
struct Pixel
{
    Vec3 rgb;
    float alpha = 0;
};

/** Paints `top` (opaque colour, coverage `cover`) over `base`. */
inline Pixel over (Pixel base, Vec3 top, float cover)
{
    return { base.rgb * (1.0f - cover) + top * cover, base.alpha * (1.0f - cover) + cover };
}

struct Image
{
    int width = 0, height = 0;
    std::vector<Pixel> pixels;

    Image() = default;
    Image (int w, int h) : width (w), height (h), pixels ((size_t) w * (size_t) h) {}

    Pixel& at (int x, int y)             { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
    const Pixel& at (int x, int y) const { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
};

/** A single-channel float plane, used for coverage masks. */
struct Plane
{
    int width = 0, height = 0;
    std::vector<float> values;

    Plane() = default;
    Plane (int w, int h) : width (w), height (h), values ((size_t) w * (size_t) h) {}

    float at (int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return values[(size_t) y * (size_t) width + (size_t) x];
    }
    float& at (int x, int y) { return values[(size_t) y * (size_t) width + (size_t) x]; }
};

float linearToSrgb (float v);
float srgbToLinear (float v);

/** Straight-alpha sRGB bytes, 4 per pixel, as PNG stores them. */
std::vector<uint8_t> toRgba8 (const Image&);

/** Straight-alpha sRGB, 4 big-endian 16-bit samples per pixel, as PNG stores them. */
std::vector<uint8_t> toRgba16 (const Image&);

} // namespace artwork
