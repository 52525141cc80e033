// SPDX-License-Identifier: GPL-3.0-or-later
#include "PedalSurfaces.h"

#include "Pedal.h"
#include "PedalLayout.h"
#include "Shading.h"

namespace artwork::surfaces
{

using namespace layout;

namespace
{
    const Vec3 bodyPaint { 0.125f, 0.008f, 0.011f };
    const Vec3 panelPaint { 0.038f, 0.039f, 0.042f };
    const Vec3 white { 1, 1, 1 };

    /** Outward direction of a rounded box's edge at a point. */
    std::pair<float, float> outward (float x, float y, Box box, float radius)
    {
        const auto gx = roundedBoxDistance (x + 0.5f, y, box, radius) - roundedBoxDistance (x - 0.5f, y, box, radius);
        const auto gy = roundedBoxDistance (x, y + 0.5f, box, radius) - roundedBoxDistance (x, y - 0.5f, box, radius);
        const auto length = std::max (1e-6f, std::hypot (gx, gy));
        return { gx / length, gy / length };
    }

    /** Normal of a part whose edge rolls over within `width` pixels of its outline. */
    Vec3 rolledEdge (float x, float y, Box box, float radius, float distance, float width, float steepness)
    {
        const auto t = clamp01 (-distance / width);
        if (t >= 1.0f)
            return { 0, 0, 1 };
        const auto [ox, oy] = outward (x, y, box, radius);
        return bevelNormal (ox, oy, steepness * (1.0f - t) * (1.0f - t));
    }

    /** Brighter towards the upper left, as under a soft box; shared by every surface. */
    float studioLight (float x, float y)
    {
        const auto nx = x / pedalWidth - 0.3f, ny = y / pedalHeight - 0.25f;
        return 1.1f - 0.35f * std::sqrt (nx * nx + ny * ny);
    }
}

Vec3 body (float x, float y, int px, int py, float distance)
{
    const auto n = rolledEdge (x, y, outline, outlineRadius, distance, 16.0f, 3.0f);

    // Metallic flake under a clear coat: the flakes glitter where the soft box reflects, and the
    // rounded edges facing the light carry a broad soft highlight.
    const auto flake = hashSigned (px, py, 21u);
    const auto mottling = 0.05f * valueNoise (x * 0.05f, y * 0.05f, 22u);
    const auto sheen = std::exp (-std::pow ((x * 0.5f + y * 0.42f - 230.0f) / 95.0f, 2.0f)) * n.z;
    const auto facingLight = clamp01 ((n.x * keyLight.x + n.y * keyLight.y) * 1.5f);
    const auto rim = smoothstep (1.0f, 4.0f, -distance) * (1.0f - smoothstep (7.0f, 15.0f, -distance));
    const auto coat = 0.010f * sheen * (1.0f + 0.8f * flake) + 0.05f * facingLight * rim + 0.04f * studioReflection (n, 0.3f);

    return shade (bodyPaint * (1.0f + 0.07f * flake + mottling), n, 0.30f, 0.25f, 60.0f) * studioLight (x, y)
         + white * coat;
}

Vec3 panel (float x, float y, int px, int py, float distance)
{
    // Wrinkle finish: fine worm-like ridges (folded noise, turned off the pixel grid) that catch
    // the light.
    const auto h = [] (float u, float v)
    {
        return 1.0f - std::abs (fractalNoise (u * 0.30f + v * 0.17f, v * 0.30f - u * 0.17f, 33u, 2));
    };
    const auto reliefX = h (x + 0.5f, y) - h (x - 0.5f, y), reliefY = h (x, y + 0.5f) - h (x, y - 0.5f);
    const auto edge = rolledEdge (x, y, layout::panel, panelRadius, distance, 2.5f, 1.8f);
    const auto n = (edge - Vec3 { reliefX, reliefY, 0 } * 0.4f).normalised();

    const auto grain = 0.05f * hashSigned (px, py, 31u);
    return shade (panelPaint * (1.0f + grain), n, 0.35f, 0.06f, 30.0f) * studioLight (x, y)
         + white * (0.05f * studioReflection (n, 0.4f));
}

Vec3 readoutWindow (float x, float y, int windowIndex, float distance)
{
    const auto box = readoutWindows[windowIndex];
    const auto depth = -distance;

    // The lower right inner wall faces the light; the upper left one is in shadow.
    if (depth < 2.0f)
    {
        const auto [ox, oy] = outward (x, y, box, windowRadius);
        return shade (panelPaint * 0.8f, bevelNormal (-ox, -oy, 1.2f), 0.2f, 0.05f, 30.0f);
    }

    const auto [ox, oy] = outward (x, y, box, windowRadius);
    const auto shadow = 1.0f - 0.7f * (1.0f - smoothstep (2.0f, 6.0f, depth)) * clamp01 (-(ox + oy));
    const auto reflection = 0.004f * smoothstep (0.0f, 1.0f, 1.0f - (y - box.top) / box.height())
                                   * smoothstep (0.3f, 0.0f, std::abs ((x - box.left) / box.width() - 0.35f));
    return (Vec3 { 0.0030f, 0.0034f, 0.0040f } + white * reflection) * shadow;
}

Vec3 lampHousing (float x, float y, bool lit)
{
    const auto dx = x - lampX, dy = y - lampY, r = std::hypot (dx, dy);
    const auto rx = r > 0 ? dx / r : 0.0f, ry = r > 0 ? dy / r : 0.0f;

    if (r < lensRadius)
    {
        // Domed red lens with a small window reflection.
        const auto n = bevelNormal (rx, ry, 0.7f * r / lensRadius);
        const auto glint = white * (0.7f * softDisc (std::hypot (dx + 3.0f, dy + 3.4f), 1.5f, 0.6f));
        if (lit)
        {
            const auto heat = 1.0f - r / lensRadius;
            return mix (Vec3 { 0.70f, 0.025f, 0.015f }, Vec3 { 1.0f, 0.40f, 0.20f }, heat * heat) + glint;
        }
        return shade (Vec3 { 0.028f, 0.0015f, 0.0015f }, n, 0.4f, 0.3f, 80.0f) + glint * 0.8f;
    }

    // Black satin bezel: rising from the lens, then rolling over towards the panel.
    const auto t = (r - lensRadius) / (lampRadius - lensRadius);
    const auto n = bevelNormal (rx, ry, (t - 0.5f) * 2.0f);
    return shade (Vec3 { 0.004f, 0.004f, 0.0043f }, n, 0.3f, 0.012f, 25.0f) + white * (0.01f * studioReflection (n));
}

Vec3 lampGlow (int px, int py)
{
    const auto ex = (float) (px - lampPixelX) / glowRadiusX, ey = (float) (py - lampPixelY) / glowRadiusY;
    const auto rho2 = ex * ex + ey * ey;
    if (rho2 > 1.0f)
        return {};

    // A bright halo close to the lens and a broad faint bloom; the small constant keeps every
    // pixel of the ellipse visibly changed, and is too faint to show as a rim.
    const auto r = std::hypot ((float) px + 0.5f - lampX, (float) py + 0.5f - lampY);
    const auto halo = 0.35f * std::exp (-std::max (0.0f, r - lensRadius) / 4.0f)
                    + 0.03f * (1.0f - rho2) * (1.0f - rho2) + 0.0045f;
    return Vec3 { 1.0f, 0.07f, 0.035f } * halo;
}

Vec3 namePlate (float x, float y, int px, int py, float distance)
{
    const auto n = rolledEdge (x, y, layout::namePlate, plateRadius, distance, 3.0f, 1.4f);
    const auto brushing = 0.07f * valueNoise (x * 0.04f, y * 1.3f, 41u) + 0.04f * valueNoise (x * 0.01f, y * 0.4f, 42u)
                        + 0.03f * hashSigned (px / 3, py, 43u);
    return shade (Vec3 { 0.33f, 0.335f, 0.34f } * (1.0f + brushing), n, 0.55f, 0.25f, 25.0f) * studioLight (x, y)
         + white * (0.25f * studioReflection (n));
}

Vec3 screwHead (float dx, float dy)
{
    const auto r = std::hypot (dx, dy);
    const auto slot = std::min (std::abs (dx + dy), std::abs (dx - dy)) * 0.7071f < 0.7f && r < 3.8f;
    if (slot)
        return Vec3 { 0.015f, 0.015f, 0.015f };

    const auto n = bevelNormal (r > 0 ? dx / r : 0, r > 0 ? dy / r : 0, 0.22f * r);
    return shade (Vec3 { 0.30f, 0.30f, 0.31f }, n, 0.35f, 0.6f, 30.0f) + white * (0.35f * studioReflection (n));
}

Vec3 footswitchPad (float x, float y, int px, int py, float distance)
{
    const auto depth = -distance;

    // Flat black rubber frame with rounded edges, then a groove and a slightly domed pad.
    if (depth < 8.0f)
    {
        const auto [ox, oy] = outward (x, y, layout::footswitchPad, padRadius);
        const auto slope = std::max (0.0f, 2.0f - depth) * 0.6f - std::max (0.0f, depth - 6.0f) * 0.6f;
        const auto n = bevelNormal (ox, oy, slope);
        return shade (Vec3 { 0.0035f, 0.0035f, 0.0037f }, n, 0.35f, 0.03f, 20.0f) + white * (0.01f * studioReflection (n));
    }

    // Fine horizontal ribs give the rubber grip.
    const auto rib = 0.25f * std::cos (2.0f * pi * y / 5.0f) * smoothstep (12.0f, 16.0f, depth);
    const auto n = (rolledEdge (x, y, layout::footswitchPad, padRadius, distance + 8.0f, 14.0f, 0.9f) + Vec3 { 0, rib, 0 }).normalised();
    const auto stipple = 0.16f * hashSigned (px / 2, py / 2, 51u) + 0.08f * valueNoise (x * 0.15f, y * 0.15f, 52u);
    const auto groove = 1.0f - 0.55f * (1.0f - smoothstep (8.0f, 11.0f, depth));
    const auto sheen = 0.003f * std::exp (-std::pow ((x * 0.6f + y * 0.4f - 380.0f) / 120.0f, 2.0f));
    return (shade (Vec3 { 0.019f, 0.019f, 0.020f } * (1.0f + stipple), n, 0.4f, 0.03f, 12.0f) * studioLight (x, y)
            + white * sheen) * groove;
}

} // namespace artwork::surfaces
