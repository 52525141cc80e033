// SPDX-License-Identifier: GPL-3.0-or-later
#include "Knob.h"

#include "Noise.h"
#include "Shading.h"

namespace artwork
{

namespace
{
    constexpr float centre = knobFrameSize * 0.5f;
    constexpr int oversampling = 4;

    // Radii in pixels of the frame. The cap is a spun-metal insert sitting in a black knob whose
    // fluted skirt flares out below it.
    constexpr float capFlat = 54.0f, capEdge = 61.0f;
    constexpr float collarInner = 64.0f, fluteStart = 76.0f, fluteBase = 97.0f, fluteDepth = 2.2f;
    constexpr int fluteCount = 36;
    constexpr float pointerEnd = 51.0f, pointerHalfWidth = 2.6f;

    // The studio's key light, plus a weak fill from the right that only the knobs need.
    const Vec3 fillLight = Vec3 { 0.75f, 0.05f, 0.66f }.normalised();
    const Vec3 viewer { 0, 0, 1 };
    const Vec3 fillHalf = (fillLight + viewer).normalised();

    struct Frame
    {
        float dx, dy, r;       // offset from the knob's centre, and its length
        Vec3 radial, tangent;  // unit vectors outward and clockwise, in the picture's plane
        float localAngle;      // angle from the knob's own "up", so textures turn with it
        float lx, ly;          // position in the knob's own coordinates
    };

    Vec3 surfaceNormal (const Frame& f, float outwardSlope, float clockwiseSlope = 0.0f)
    {
        return (f.radial * outwardSlope + f.tangent * clockwiseSlope + viewer).normalised();
    }

    /** The soft box above the upper left as the knob's polished surfaces see it: broader than
        on the pedal, with some light from everywhere else in the room. */
    float roomReflection (Vec3 normal)
    {
        const auto reflected = Vec3 { 0, 0, 1 } * -1.0f + normal * (2.0f * normal.z);
        return 0.12f + 0.88f * smoothstep (0.55f, 0.97f, reflected.dot (keyLight));
    }

    Vec3 blackPlastic (Vec3 n, float occlusion)
    {
        const auto diffuse = 0.011f * (0.3f + 0.9f * std::max (0.0f, n.dot (keyLight))
                                            + 0.25f * std::max (0.0f, n.dot (fillLight)));
        const auto fresnel = 0.04f + 0.96f * std::pow (1.0f - n.z, 5.0f);
        const auto gloss = 0.20f * std::pow (std::max (0.0f, n.dot (keyHalfway)), 45.0f)
                         + 0.04f * std::pow (std::max (0.0f, n.dot (fillHalf)), 20.0f);
        const auto sheen = 0.035f * roomReflection (n) * (0.3f + fresnel);
        const auto v = (diffuse + gloss + sheen) * occlusion;
        return Vec3 { v, v, v * 1.04f };
    }

    /** Spun (concentrically brushed) metal: the brushing spreads each light into a bright
        bow-tie across the cap, which is what makes it read as machined aluminium. */
    Vec3 spunMetal (const Frame& f, Vec3 n)
    {
        const auto arc = f.localAngle * f.r;
        const auto rings = 0.55f * valueNoise (f.r * 1.4f, arc * 0.05f, 11u)
                         + 0.45f * valueNoise (f.r * 0.35f, arc * 0.02f, 12u);
        const auto scratch = valueNoise (f.r * 3.1f, arc * 0.12f, 13u);

        const auto anisotropic = [&] (Vec3 half, float sharpness)
        {
            const auto a = f.tangent.dot (half);
            return std::pow (std::sqrt (std::max (0.0f, 1.0f - a * a)), sharpness);
        };

        const auto key = anisotropic (keyHalfway, 70.0f) * (1.0f + 0.35f * rings + 0.15f * scratch);
        const auto fill = anisotropic (fillHalf, 35.0f) * (1.0f + 0.25f * rings);
        const auto diffuse = 0.22f + 0.25f * std::max (0.0f, n.dot (keyLight)) + 0.04f * rings + 0.02f * scratch;
        const auto mirror = roomReflection (n);

        const auto v = 0.55f * diffuse + 0.75f * key + 0.18f * fill + 0.22f * mirror * (1.0f - n.z * 0.6f);
        return Vec3 { 0.96f, 0.975f, 1.0f } * v;
    }

    Vec3 cap (const Frame& f)
    {
        const auto onPointer = [&]
        {
            const auto along = std::min (pointerEnd, std::max (0.0f, -f.ly));
            return std::hypot (f.lx, -f.ly - along) < pointerHalfWidth;
        };

        if (f.r < capFlat)
        {
            // A hint of a dome keeps the flat top from looking painted.
            const auto n = surfaceNormal (f, 0.06f * f.r / capFlat);
            if (onPointer())
                return Vec3 { 0.003f, 0.003f, 0.0035f } + Vec3 { 1, 1, 1 } * (0.006f * roomReflection (n));
            return spunMetal (f, n);
        }

        // Rounded rim, turning down towards the skirt.
        const auto t = (f.r - capFlat) / (capEdge - capFlat);
        const auto n = surfaceNormal (f, 0.06f + 2.4f * t * t);
        return spunMetal (f, n) * mix (1.0f, 0.3f + 1.1f * std::max (0.0f, n.dot (keyLight)), smoothstep (0.0f, 0.6f, t));
    }

    Vec3 skirt (const Frame& f, float outerRadius, float ridge, float ridgeSlope)
    {
        if (f.r < collarInner)
            return blackPlastic (surfaceNormal (f, -0.2f), 0.12f);

        if (f.r < fluteStart)
        {
            // A smooth collar rising out of the gap around the cap, then falling into the flutes.
            const auto t = (f.r - collarInner) / (fluteStart - collarInner);
            const auto occlusion = 0.35f + 0.65f * smoothstep (0.0f, 0.45f, t);
            return blackPlastic (surfaceNormal (f, mix (-0.9f, 0.45f, t)), occlusion);
        }

        const auto fadeIn = smoothstep (fluteStart, fluteStart + 6.0f, f.r);
        const auto edgeRoll = smoothstep (outerRadius - 6.0f, outerRadius, f.r);
        const auto n = surfaceNormal (f, 0.45f + 2.2f * edgeRoll * edgeRoll, -ridgeSlope * fadeIn);
        const auto occlusion = mix (1.0f, 0.45f + 0.55f * std::sqrt (ridge), fadeIn) * (1.0f - 0.35f * edgeRoll);
        return blackPlastic (n, occlusion);
    }

    float shadowAlpha (float dx, float dy)
    {
        const auto drop = softDisc (std::hypot (dx - 3.0f, dy - 6.5f), 96.0f, 6.0f);
        const auto contact = softDisc (std::hypot (dx - 0.6f, dy - 1.4f), 99.0f, 1.6f);
        return 1.0f - (1.0f - 0.7f * drop) * (1.0f - 0.5f * contact);
    }

    Pixel shadeSample (float dx, float dy, float rotation)
    {
        Frame f {};
        f.dx = dx;
        f.dy = dy;
        f.r = std::hypot (dx, dy);
        const auto angle = std::atan2 (dx, -dy);
        f.radial = f.r > 0 ? Vec3 { dx / f.r, dy / f.r, 0 } : Vec3 { 0, -1, 0 };
        f.tangent = Vec3 { -f.radial.y, f.radial.x, 0 };
        f.localAngle = angle - rotation;
        f.lx = dx * std::cos (rotation) + dy * std::sin (rotation);
        f.ly = -dx * std::sin (rotation) + dy * std::cos (rotation);

        const auto u = f.localAngle * (float) fluteCount / (2.0f * pi);
        const auto phase = u - std::floor (u);
        const auto ridge = std::sin (pi * phase);
        const auto outerRadius = fluteBase + fluteDepth * ridge;

        if (f.r >= outerRadius)
            return { {}, shadowAlpha (dx, dy) };

        const auto ridgeSlope = 2.6f * pi * std::cos (pi * phase) * (float) fluteCount / (2.0f * pi * f.r);
        const auto colour = f.r < capEdge ? cap (f) : skirt (f, outerRadius, ridge, ridgeSlope);
        return { colour, 1.0f };
    }
}

Image renderKnobFrame (int frame)
{
    Image image (knobFrameSize, knobFrameSize);
    const auto rotation = (float) (frame - 150) * pi / 180.0f;
    constexpr auto weight = 1.0f / (oversampling * oversampling);

    for (int y = 0; y < knobFrameSize; ++y)
    {
        for (int x = 0; x < knobFrameSize; ++x)
        {
            Pixel sum;
            for (int sy = 0; sy < oversampling; ++sy)
            {
                for (int sx = 0; sx < oversampling; ++sx)
                {
                    const auto dx = (float) x + ((float) sx + 0.5f) / oversampling - centre;
                    const auto dy = (float) y + ((float) sy + 0.5f) / oversampling - centre;
                    const auto s = shadeSample (dx, dy, rotation);
                    sum.rgb = sum.rgb + s.rgb * s.alpha;
                    sum.alpha += s.alpha;
                }
            }
            image.at (x, y) = { sum.rgb * weight, sum.alpha * weight };
        }
    }

    return image;
}

} // namespace artwork
