// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

namespace artwork
{

/** Integer hash (a murmur-style finaliser): the only source of randomness, so every run draws
    the same pictures. */
inline uint32_t hash (int32_t x, int32_t y, uint32_t seed)
{
    auto h = (uint32_t) x * 0x8da6b343u ^ (uint32_t) y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

/** Uniform in [-1, 1). */
inline float hashSigned (int32_t x, int32_t y, uint32_t seed)
{
    return (float) (hash (x, y, seed) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

/** Smooth value noise in [-1, 1], one feature per unit. */
inline float valueNoise (float x, float y, uint32_t seed)
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (int32_t) fx, iy = (int32_t) fy;
    const auto tx = x - fx, ty = y - fy;
    const auto sx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    const auto sy = ty * ty * ty * (ty * (ty * 6 - 15) + 10);

    const auto a = hashSigned (ix, iy, seed),     b = hashSigned (ix + 1, iy, seed);
    const auto c = hashSigned (ix, iy + 1, seed), d = hashSigned (ix + 1, iy + 1, seed);
    const auto top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

/** Fractal sum of value noise; roughly in [-1, 1]. */
inline float fractalNoise (float x, float y, uint32_t seed, int octaves, float gain = 0.5f)
{
    float sum = 0, amplitude = 1, norm = 0;

    for (int i = 0; i < octaves; ++i)
    {
        sum += amplitude * valueNoise (x, y, seed + (uint32_t) i * 101u);
        norm += amplitude;
        amplitude *= gain;
        x *= 2.03f;
        y *= 2.03f;
    }

    return sum / norm;
}

} // namespace artwork
