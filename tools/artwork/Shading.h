// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Noise.h"
#include "Raster.h"
#include "Text.h"

namespace artwork
{

/** The studio light used for every picture: one soft key light above the upper left. */
inline const Vec3 keyLight = Vec3 { -0.45f, -0.62f, 0.64f }.normalised();
inline const Vec3 keyHalfway = (keyLight + Vec3 { 0, 0, 1 }).normalised();

/** Signed distance from a pixel-space point to a box with rounded corners (negative inside). */
inline float roundedBoxDistance (float x, float y, Box box, float radius)
{
    const auto qx = std::abs (x - box.centreX()) - 0.5f * box.width() + radius;
    const auto qy = std::abs (y - box.centreY()) - 0.5f * box.height() + radius;
    return std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f) - radius;
}

/** Area of a pixel covered by a shape, from the signed distance at the pixel's centre. */
inline float coverage (float distance) { return clamp01 (0.5f - distance); }

/** Normal of a surface that rises `slope` per pixel towards the inside of a shape, whose outward
    direction in the picture is (outX, outY). */
inline Vec3 bevelNormal (float outX, float outY, float slope)
{
    return Vec3 { outX * slope, outY * slope, 1.0f }.normalised();
}

/** A large soft box above the upper left as seen in a mirror-like surface: what gives rounded
    edges of lacquer, metal and glass their bright rims. */
inline float studioReflection (Vec3 normal, float spread = 0.25f)
{
    const auto reflected = Vec3 { 0, 0, -1 } + normal * (2.0f * normal.z);
    return smoothstep (0.97f - spread, 0.97f, reflected.dot (keyLight));
}

/** Plain diffuse and glossy shading of a surface of colour `albedo`. */
inline Vec3 shade (Vec3 albedo, Vec3 normal, float ambient, float gloss, float shininess)
{
    const auto diffuse = ambient + (1.0f - ambient) * std::max (0.0f, normal.dot (keyLight)) / keyLight.z;
    const auto specular = gloss * std::pow (std::max (0.0f, normal.dot (keyHalfway)), shininess);
    return albedo * diffuse + Vec3 { specular, specular, specular };
}

} // namespace artwork
