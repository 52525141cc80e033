// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pedal.h"

#include "PedalLayout.h"
#include "PedalSurfaces.h"
#include "Shading.h"

namespace artwork
{

using namespace layout;

namespace
{
    // Each pixel averages a 3 × 3 grid of samples.
    constexpr int oversampling = 3;

    struct Lettering
    {
        Plane captions, name, vendor;
    };

    // Draws all the text once as masks at full picture size. The four captions are merged with
    // max, so where their masks overlap the coverage stays at most 1.
    Lettering renderLettering()
    {
        Lettering l;
        l.captions = Plane (pedalWidth, pedalHeight);
        const std::pair<const char*, Box> captions[] = {
            { "DRIVE", driveCaption }, { "LEVEL", levelCaption }, { "TONE", toneCaption }, { "ON/OFF", switchCaption }
        };

        for (const auto& [text, box] : captions)
        {
            const auto mask = renderText (pedalWidth, pedalHeight, text, Typeface::sansBold, box, Fit::fill);
            for (size_t i = 0; i < mask.values.size(); ++i)
                l.captions.values[i] = std::max (l.captions.values[i], mask.values[i]);
        }

        l.name = renderText (pedalWidth, pedalHeight, "Tarvik", Typeface::serifBold, nameLetters, Fit::height);
        l.vendor = renderText (pedalWidth, pedalHeight, "Quillfen", Typeface::sansBold, vendorLetters, Fit::height);
        return l;
    }

    /** Darkens `p` under a part lifted off the surface; `liftedDistance` is the distance to the
        part's outline moved by its shadow's offset. */
    void castShadow (Pixel& p, float liftedDistance, float strength, float softness)
    {
        // Full-strength darkening where liftedDistance ≤ −softness, none beyond +softness, and
        // half at the outline. For example, strength 0.55 leaves 0.45 of the colour well inside
        // the shadow and 0.725 at its edge.
        p.rgb = p.rgb * (1.0f - strength * (1.0f - smoothstep (-softness, softness, liftedDistance)));
    }

    /** Sharper than pixel coverage: each sample covers a third of a pixel. */
    float sampleCoverage (float distance) { return coverage (distance * oversampling); }

    /** Name plate with its engraved name, printed vendor and corner screws. */
    Vec3 plateWithLettering (float x, float y, int px, int py, float distance, const Lettering& lettering)
    {
        auto colour = surfaces::namePlate (x, y, px, py, distance);

        // Engraved and filled with grey paint: the upper left wall in shadow, the lower right lip lit.
        const auto letter = lettering.name.at (px, py);
        // The name mask is compared with its up-left neighbour. Letter pixels whose neighbour is
        // bare are treated as the shaded wall. Bare pixels whose neighbour is a letter are treated
        // as the lit lip.
        const auto wallShadow = letter * (1.0f - lettering.name.at (px - 1, py - 1));
        const auto lip = lettering.name.at (px - 1, py - 1) * (1.0f - letter);
        colour = mix (colour, surfaces::nameInk, letter) * (1.0f - 0.5f * wallShadow) * (1.0f + 0.3f * lip);
        colour = mix (colour, surfaces::vendorInk, lettering.vendor.at (px, py));

        for (const auto& screw : plateScrews)
        {
            const auto dx = x - screw[0], dy = y - screw[1];
            const auto d = std::hypot (dx, dy);
            // Only samples within two pixels of a screw's radius are shaded for it. Each screw
            // gets a soft shadow offset down and right, then its head, with an edge smoothed by
            // sample coverage.
            if (d < screwRadius + 2.0f)
            {
                colour = colour * (1.0f - 0.5f * softDisc (std::hypot (dx - 0.8f, dy - 1.2f), screwRadius, 1.0f));
                colour = mix (colour, surfaces::screwHead (dx, dy), sampleCoverage (d - screwRadius));
            }
        }
        return colour;
    }

    Pixel shadeSample (float x, float y, int px, int py, bool lit, const Lettering& lettering)
    {
        Pixel p;
        const auto bodyDistance = roundedBoxDistance (x, y, outline, outlineRadius);
        // Samples more than a pixel outside the body stay fully transparent. The one-pixel band is
        // kept so that sampleCoverage can smooth the outline.
        if (bodyDistance > 1.0f)
            return p;

        // The layers go from the body upward, and each part casts its shadow before it is drawn.
        // The part then covers its own shadow and darkens only what lies beneath it.
        p = over (p, surfaces::body (x, y, px, py, bodyDistance), sampleCoverage (bodyDistance));

        castShadow (p, roundedBoxDistance (x - 0.5f, y - 2.0f, panel, panelRadius), 0.55f, 2.5f);
        const auto panelDistance = roundedBoxDistance (x, y, panel, panelRadius);
        if (panelDistance < 1.0f)
            p = over (p, surfaces::panel (x, y, px, py, panelDistance), sampleCoverage (panelDistance));

        // Captions are looked up per pixel, not per subsample. Their edges come from the text
        // mask's own smoothing.
        p = over (p, surfaces::captionInk, lettering.captions.at (px, py));

        for (int i = 0; i < 3; ++i)
        {
            const auto d = roundedBoxDistance (x, y, readoutWindows[i], windowRadius);
            if (d < 1.0f)
                p = over (p, surfaces::readoutWindow (x, y, i, d), sampleCoverage (d));
        }

        castShadow (p, std::hypot (x - lampX - 0.5f, y - lampY - 1.0f) - lampRadius, 0.35f, 1.5f);
        const auto lampDistance = std::hypot (x - lampX, y - lampY) - lampRadius;
        if (lampDistance < 1.0f)
            p = over (p, surfaces::lampHousing (x, y, lit), sampleCoverage (lampDistance));

        castShadow (p, roundedBoxDistance (x - 1.5f, y - 3.0f, namePlate, plateRadius), 0.6f, 3.0f);
        const auto plateDistance = roundedBoxDistance (x, y, namePlate, plateRadius);
        if (plateDistance < 1.0f)
            p = over (p, plateWithLettering (x, y, px, py, plateDistance, lettering), sampleCoverage (plateDistance));

        castShadow (p, roundedBoxDistance (x - 1.0f, y - 3.0f, footswitchPad, padRadius), 0.65f, 3.0f);
        const auto padDistance = roundedBoxDistance (x, y, footswitchPad, padRadius);
        if (padDistance < 1.0f)
            p = over (p, surfaces::footswitchPad (x, y, px, py, padDistance), sampleCoverage (padDistance));

        return p;
    }
}

Image renderPedalFace (Lamp lamp)
{
    // Rendered on the first call and shared by both faces. The language runs this initialisation
    // once even when the two faces are rendered on different threads at the same time.
    static const auto lettering = renderLettering();
    const auto lit = lamp == Lamp::lit;
    Image image (pedalWidth, pedalHeight);
    constexpr auto weight = 1.0f / (oversampling * oversampling);

    for (int py = 0; py < pedalHeight; ++py)
    {
        for (int px = 0; px < pedalWidth; ++px)
        {
            Pixel sum;
            for (int sy = 0; sy < oversampling; ++sy)
            {
                for (int sx = 0; sx < oversampling; ++sx)
                {
                    // Subsamples sit at 1/6, 1/2 and 5/6 of the pixel in each direction.
                    const auto s = shadeSample ((float) px + ((float) sx + 0.5f) / oversampling,
                                                (float) py + ((float) sy + 0.5f) / oversampling,
                                                px, py, lit, lettering);
                    sum.rgb = sum.rgb + s.rgb;
                    sum.alpha += s.alpha;
                }
            }

            auto& p = image.at (px, py);
            p = { sum.rgb * weight, sum.alpha * weight };

            // The lamp's glow is added after averaging, scaled by coverage, so it shows only where
            // the face is opaque.
            if (lit)
                p.rgb = p.rgb + surfaces::lampGlow (px, py) * p.alpha;
        }
    }

    return image;
}

} // namespace artwork
