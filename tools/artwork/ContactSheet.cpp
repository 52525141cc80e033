// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactSheet.h"

#include "Text.h"

#include <string>

namespace artwork
{

namespace
{
    // The sheet's spacing in pixels. Three pedals with a margin before, between and after them
    // give the sheet width of 3 × pedalWidth + 160. Each frame's label gets a strip of labelHeight
    // under the frame.
    constexpr int margin = 40, labelHeight = 22;

    /** Where the plug-in's panel draws its three knobs over the pedal picture, in the picture's
        pixels, and the frames shown there. */
    struct PlacedKnob { float left, top; int frame; };
    // The positions are fractional and go to drawScaled unrounded. The frames come from
    // assembledPedalFrames, so those slots of Artwork::knobFrames must already be rendered.
    constexpr PlacedKnob placedKnobs[] = { { 49.9f, 31.5f, assembledPedalFrames[0] },
                                           { 207.0f, 84.5f, assembledPedalFrames[1] },
                                           { 372.6f, 31.5f, assembledPedalFrames[2] } };
    // Each knob frame, whatever its own size, is resampled into a square this many pixels wide.
    constexpr float placedKnobSize = 128.4f;

    // Pixel (i, j) is taken to be centred at (i + 0.5, j + 0.5), so x = 10.5 gives x0 = 10 and tx
    // = 0, which is exactly pixel 10. Neighbours past the border are clamped, so edge samples
    // repeat the outermost pixel instead of reading outside the image.
    Pixel sampleBilinear (const Image& image, float x, float y)
    {
        x -= 0.5f;
        y -= 0.5f;
        const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const auto tx = x - (float) x0, ty = y - (float) y0;
        const auto at = [&] (int px, int py)
        {
            px = std::clamp (px, 0, image.width - 1);
            py = std::clamp (py, 0, image.height - 1);
            return image.at (px, py);
        };
        // Colour and alpha are blended with the same weight. This fits the premultiplied values
        // that drawScaled composites.
        const auto lerp = [] (Pixel a, Pixel b, float t) { return Pixel { mix (a.rgb, b.rgb, t), mix (a.alpha, b.alpha, t) }; };
        return lerp (lerp (at (x0, y0), at (x0 + 1, y0), tx), lerp (at (x0, y0 + 1), at (x0 + 1, y0 + 1), tx), ty);
    }

    /** Composites `source`, scaled into the given rectangle, over `dest`. */
    void drawScaled (Image& dest, const Image& source, float left, float top, float width, float height)
    {
        // Each destination pixel averages 4 × 4 bilinear samples. When a frame shrinks to about
        // half its size, this still reaches every source pixel under it.
        constexpr int taps = 4;
        const auto sx = (float) source.width / width, sy = (float) source.height / height;

        // The loops visit only the destination pixels the rectangle touches, clipped to the
        // destination's bounds.
        for (int y = std::max (0, (int) top); y < std::min (dest.height, (int) std::ceil (top + height)); ++y)
        {
            for (int x = std::max (0, (int) left); x < std::min (dest.width, (int) std::ceil (left + width)); ++x)
            {
                Pixel sum;
                for (int j = 0; j < taps; ++j)
                {
                    for (int i = 0; i < taps; ++i)
                    {
                        // Maps a subsample back into source pixels. For example, with left = 49.9,
                        // x = 50 and i = 0, the subsample sits at 50.125, which is 0.225 into the
                        // rectangle, and that is multiplied by the source-to-rectangle ratio sx.
                        const auto u = ((float) x + ((float) i + 0.5f) / taps - left) * sx;
                        const auto v = ((float) y + ((float) j + 0.5f) / taps - top) * sy;
                        // Subsamples outside the source add nothing. The division below still
                        // divides by all 16, so pixels only partly covered by the rectangle come
                        // out partly transparent.
                        if (u < 0 || v < 0 || u >= (float) source.width || v >= (float) source.height)
                            continue;
                        const auto s = sampleBilinear (source, u, v);
                        sum.rgb = sum.rgb + s.rgb;
                        sum.alpha += s.alpha;
                    }
                }

                const auto s = Pixel { sum.rgb * (1.0f / (taps * taps)), sum.alpha / (taps * taps) };
                auto& d = dest.at (x, y);
                // Premultiplied source-over: the destination keeps (1 − alpha) of itself under the
                // scaled picture.
                d = { s.rgb + d.rgb * (1.0f - s.alpha), s.alpha + d.alpha * (1.0f - s.alpha) };
            }
        }
    }

    // The text mask covers the whole sheet, with the text sized to the box's height. The copy loop
    // runs up to 200 columns past each side of the box, clipped to the sheet, so ink wider than
    // the box is still drawn.
    void drawLabel (Image& dest, const std::string& text, Box box)
    {
        const auto mask = renderText (dest.width, dest.height, text, Typeface::sansBold, box, Fit::height);
        const Vec3 ink { 0.45f, 0.45f, 0.44f };

        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = std::max (0, box.left - 200); x < std::min (dest.width, box.right + 200); ++x)
                dest.at (x, y) = over (dest.at (x, y), ink, mask.at (x, y));
    }
}

// Copies the lit face and composites the three knobs onto it in placedKnobs order. It reads only
// the frames listed in assembledPedalFrames.
Image renderAssembledPedal (const Artwork& art)
{
    auto assembled = art.pedalOn;
    for (const auto& knob : placedKnobs)
        drawScaled (assembled, art.knobFrames[(size_t) knob.frame], knob.left, knob.top, placedKnobSize, placedKnobSize);

    return assembled;
}

Image renderContactSheet (const Artwork& art)
{
    const auto pedalWidth = art.pedalOn.width, pedalHeight = art.pedalOn.height;
    const auto frameSize = art.knobFrames[contactSheetFrames[0]].width;
    const auto width = 3 * pedalWidth + 4 * margin;
    // There is a margin above the pedals and a margin between the pedals and the frame row. Below
    // the labels, another margin plus half a margin is left. With margin 40 and labelHeight 22,
    // this adds 182 pixels to pedalHeight + frameSize.
    const auto height = 3 * margin + pedalHeight + frameSize + labelHeight + margin / 2;

    Image sheet (width, height);
    // The background is stretched to the sheet's full size, whatever its own aspect.
    drawScaled (sheet, art.background, 0, 0, (float) width, (float) height);

    // The pedal as the plug-in shows it: knobs over the lit face.
    const auto assembled = renderAssembledPedal (art);
    // From left to right: the assembled pedal, the bare lit face, then the dark face.
    const Image* pedals[] = { &assembled, &art.pedalOn, &art.pedalOff };
    for (int i = 0; i < 3; ++i)
        drawScaled (sheet, *pedals[i], (float) (margin + i * (pedalWidth + margin)), (float) margin,
                    (float) pedalWidth, (float) pedalHeight);

    const auto frameCount = (int) std::size (contactSheetFrames);
    // Spreads the leftover width over frameCount + 1 equal gaps, rounding down. For example, a
    // 1,900-pixel sheet with 253-pixel frames gives (1900 − 1265) / 6 = 105.
    const auto gap = (width - frameCount * frameSize) / (frameCount + 1);
    const auto rowTop = 2 * margin + pedalHeight;

    for (int i = 0; i < frameCount; ++i)
    {
        const auto left = gap + i * (frameSize + gap);
        const auto frame = contactSheetFrames[i];
        drawScaled (sheet, art.knobFrames[(size_t) frame], (float) left, (float) rowTop, (float) frameSize, (float) frameSize);
        // The label box starts 4 pixels under the frame. It is labelHeight − 8 = 14 rows tall,
        // because drawLabel treats bottom as inclusive.
        drawLabel (sheet, "frame " + std::to_string (frame),
                   { left, rowTop + frameSize + 4, left + frameSize - 1, rowTop + frameSize + 4 + labelHeight - 8 });
    }

    return sheet;
}

} // namespace artwork
