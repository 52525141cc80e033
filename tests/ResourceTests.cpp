// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded pictures: each resource decodes with the framework to its size, and the artwork's
// features sit where the control panel puts its knobs, readouts and footswitch.
#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace
{
using namespace Tarvik_1_0_0_BinaryData;

// One embedded file: a pointer to its bytes and their count, without the zero byte that follows
// them.
struct Resource
{
    const char* data;
    int size;
};

// Token pasting builds the generated names, for example R (7) gives temp_binary_data_7 and
// temp_binary_data_7Size.
#define R(n) Resource { temp_binary_data_##n, temp_binary_data_##n##Size }
// Ten consecutive resources sharing leading digits: R10 (29) expands to R (290) through R (299).
#define R10(tens) R (tens##0), R (tens##1), R (tens##2), R (tens##3), R (tens##4), \
                  R (tens##5), R (tens##6), R (tens##7), R (tens##8), R (tens##9)

// Indexed by resource number.
const Resource resources[] {
    // 0 to 9 written out, then R10 (1) to R10 (29) for 10 to 299, then 300 to 303. Array index and
    // resource number are therefore the same.
    R (0), R (1), R (2), R (3), R (4), R (5), R (6), R (7), R (8), R (9),
    R10 (1), R10 (2), R10 (3), R10 (4), R10 (5), R10 (6), R10 (7), R10 (8), R10 (9),
    R10 (10), R10 (11), R10 (12), R10 (13), R10 (14), R10 (15), R10 (16), R10 (17), R10 (18), R10 (19),
    R10 (20), R10 (21), R10 (22), R10 (23), R10 (24), R10 (25), R10 (26), R10 (27), R10 (28), R10 (29),
    R (300), R (301), R (302), R (303),
};

#undef R10
#undef R

// 10 + 29 × 10 + 4 = 304 entries; a missing or extra R10 breaks the build here.
static_assert (std::size (resources) == 304);

// Resources 0 to 300 are the knob frames; these three follow them, matching pictureGroups.
constexpr int pedalOff = 301, pedalOn = 302, background = 303;

// Indexes resources unchecked, so resource must lie between 0 and 303. The image comes from the
// framework's image cache.
juce::Image decode (int resource)
{
    return juce::ImageCache::getFromMemory (resources[resource].data, resources[resource].size);
}

float luminance (juce::Colour c)
{
    // BT.709 luma weights applied to 0–255 channel values, giving 0 to 255. Alpha is ignored.
    return 0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue();
}

/** A pixel box with both ends included, as the artwork's layout gives it. */
struct Box
{
    int left, top, right, bottom;

    // A negative amount shrinks the box; the footswitch test passes -10.
    Box expanded (int by) const { return { left - by, top - by, right + by, bottom + by }; }
    bool contains (int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

/** Calls f (x, y, colour) for each pixel inside `outer` but not inside `inner`. */
template <typename F>
void forEachPixel (const juce::Image& image, Box outer, Box inner, F&& f)
{
    // No clipping is done, so every pixel of outer must lie inside the image.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = outer.top; y <= outer.bottom; ++y)
        for (int x = outer.left; x <= outer.right; ++x)
            if (! inner.contains (x, y))
                f (x, y, pixels.getPixelColour (x, y));
}

// right is less than left, so contains is false for every pixel; passed as inner, it leaves the
// whole of outer visited.
const Box nothing { 0, 0, -1, -1 };

template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

//==============================================================================
struct PictureGroup
{
    // An inclusive range of resource numbers whose pictures share one size and one PNG bit depth.
    const char* name;
    int first, last;
    int width, height, bitsPerChannel;
};

const PictureGroup pictureGroups[] {
    { "knob_frames", 0, 300, 253, 253, 8 },
    { "pedal_lamp_dark", 301, 301, 556, 955, 8 },
    { "pedal_lamp_lit", 302, 302, 556, 955, 8 },
    { "background", 303, 303, 581, 777, 16 },
};

class EveryPicture : public ::testing::TestWithParam<PictureGroup> {};

TEST_P (EveryPicture, IsAnRgbaPngThatTheFrameworkDecodesToItsSize)
{
    const auto& group = GetParam();

    for (int i = group.first; i <= group.last; ++i)
    {
        SCOPED_TRACE ("resource " + std::to_string (i));
        const auto& r = resources[i];
        // Unsigned, so the 0x89 signature byte and the IHDR bytes compare as 0 to 255.
        const auto* bytes = reinterpret_cast<const unsigned char*> (r.data);

        // Signature, then the IHDR chunk: bit depth at byte 24, colour type (6 = RGBA) at 25.
        ASSERT_GT (r.size, 33);
        EXPECT_EQ (0, std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ (0, std::memcmp (bytes + 12, "IHDR", 4));
        // 16 only for the background; everything else is 8 bits per channel.
        EXPECT_EQ (group.bitsPerChannel, bytes[24]);
        EXPECT_EQ (6, bytes[25]);
        // Reads the byte at index size, one past the counted bytes, where the embedded data is
        // expected to carry a terminating zero.
        EXPECT_EQ (0, r.data[r.size]) << "the file's bytes are followed by one zero byte";

        const auto image = decode (i);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (group.width, image.getWidth());
        EXPECT_EQ (group.height, image.getHeight());
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

INSTANTIATE_TEST_SUITE_P (Resources, EveryPicture, ::testing::ValuesIn (pictureGroups), caseName<PictureGroup>);

//==============================================================================
TEST (KnobFrames, HaveTransparentCornersAndACentredKnob)
{
    // Every one of the 301 frames, 0 to 300.
    for (int frame = 0; frame <= 300; ++frame)
    {
        SCOPED_TRACE ("frame " + std::to_string (frame));
        const auto image = decode (frame);

        for (const auto& [x, y] : { std::pair { 0, 0 }, { 252, 0 }, { 0, 252 }, { 252, 252 } })
            EXPECT_EQ (0, image.getPixelAt (x, y).getAlpha());

        // The opaque knob (its shadow excluded) is symmetric about the middle pixel, 126.
        Box opaque { 253, 253, -1, -1 };
        // opaque starts inverted, so the first fully opaque pixel sets both of its ends. Pixels
        // with alpha below 255, such as the shadow's, are left out.
        forEachPixel (image, { 0, 0, 252, 252 }, nothing, [&] (int x, int y, juce::Colour c)
        {
            if (c.getAlpha() == 255)
                opaque = { std::min (opaque.left, x), std::min (opaque.top, y), std::max (opaque.right, x), std::max (opaque.bottom, y) };
        });
        // The midpoint of the opaque extent must sit within half a pixel of 126; for example, 20
        // to 232 gives 126.
        EXPECT_NEAR (126.0, 0.5 * (opaque.left + opaque.right), 0.5);
        EXPECT_NEAR (126.0, 0.5 * (opaque.top + opaque.bottom), 0.5);
    }
}

/** Angle of the pointer line in degrees clockwise from straight up, from the dark pixels of the
    cap between the hub and the pointer's end, each weighted by how dark it is. */
double measuredPointerAngle (const juce::Image& frame)
{
    // The 253-pixel image has its centre at 126.5, since each pixel is measured at its own centre,
    // x + 0.5. The ring from 12 to 48 skips the hub. Only pixels darker than 60 count, weighted by
    // 60 minus their luminance.
    constexpr double centre = 126.5, innerRadius = 12.0, outerRadius = 48.0, darkerThan = 60.0;
    double sumX = 0, sumY = 0;

    forEachPixel (frame, { 0, 0, 252, 252 }, nothing, [&] (int x, int y, juce::Colour c)
    {
        const auto dx = x + 0.5 - centre, dy = y + 0.5 - centre;
        const auto r = std::hypot (dx, dy);
        const auto weight = darkerThan - luminance (c);
        if (r >= innerRadius && r <= outerRadius && weight > 0)
        {
            sumX += weight * dx;
            sumY += weight * dy;
        }
    });

    // Image y grows downward, so -sumY points up. A pointer to the right gives sumX > 0 and sumY ≈
    // 0, so 90 degrees; a pointer straight down gives about ±180.
    return std::atan2 (sumX, -sumY) * 180.0 / juce::MathConstants<double>::pi;
}

class PointerAngle : public ::testing::TestWithParam<int> {};

TEST_P (PointerAngle, FrameIPointsIMinus150DegreesClockwiseFromUp)
{
    const auto frame = GetParam();
    // Frame 0 reads −150, frame 150 reads 0 (straight up) and frame 300 reads +150: one degree per
    // frame over a 300-degree sweep, within half a degree.
    EXPECT_NEAR (frame - 150.0, measuredPointerAngle (decode (frame)), 0.5);
}

// The two ends, the middle, and points near each end.
INSTANTIATE_TEST_SUITE_P (KnobFrames, PointerAngle, ::testing::Values (0, 1, 75, 150, 225, 299, 300));

TEST (KnobFrames, SkirtRidgesTurnWithThePointer)
{
    // Frame 155 is frame 150 turned 5 degrees (half a ridge): its skirt must match frame 150's
    // turned by 5 degrees far better than it matches frame 150 as it is.
    const auto from = decode (150), to = decode (155);
    // sin for x and minus cos for y put 0 degrees straight up and increase clockwise, as in
    // measuredPointerAngle. The casts truncate to a whole pixel.
    const auto sample = [] (const juce::Image& image, double radius, double degrees)
    {
        const auto a = degrees * juce::MathConstants<double>::pi / 180.0;
        return luminance (image.getPixelAt ((int) (126.5 + radius * std::sin (a)), (int) (126.5 - radius * std::cos (a))));
    };

    double turned = 0, unturned = 0;
    // Four rings, at 82, 86, 90 and 94 pixels, each sampled at 720 angles half a degree apart.
    for (double radius = 82; radius <= 94; radius += 4)
    {
        for (double degrees = 0; degrees < 360; degrees += 0.5)
        {
            // Reading frame 150 five degrees earlier compares frame 155 against frame 150 turned 5
            // degrees clockwise.
            turned += std::abs (sample (to, radius, degrees) - sample (from, radius, degrees - 5.0));
            unturned += std::abs (sample (to, radius, degrees) - sample (from, radius, degrees));
        }
    }

    // The turned mismatch must be below a third of the unturned one.
    EXPECT_LT (turned * 3, unturned);
}

//==============================================================================
const Box glowBox { 215, 1, 336, 340 };

TEST (PedalFaces, DifferOnlyAroundTheLampAndTheGlowIsRed)
{
    const auto off = decode (pedalOff), on = decode (pedalOn);
    const juce::Image::BitmapData offPixels (off, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData onPixels (on, juce::Image::BitmapData::readOnly);

    int differentOutside = 0;
    bool anyRedder = false, anyLessRed = false;
    // Starts inverted, so the first differing pixel sets it; afterwards it is the bounding box of
    // every differing pixel.
    Box changed { 556, 955, -1, -1 };

    for (int y = 0; y < 955; ++y)
    {
        for (int x = 0; x < 556; ++x)
        {
            const auto a = offPixels.getPixelColour (x, y), b = onPixels.getPixelColour (x, y);
            // Colour equality includes alpha, so a change in alpha alone also counts as a
            // difference.
            if (a == b)
                continue;

            if (! glowBox.contains (x, y))
                ++differentOutside;

            // Over every differing pixel, the lit face's red must rise somewhere and fall nowhere.
            anyRedder |= b.getRed() > a.getRed();
            anyLessRed |= b.getRed() < a.getRed();
            changed = { std::min (changed.left, x), std::min (changed.top, y), std::max (changed.right, x), std::max (changed.bottom, y) };
        }
    }

    EXPECT_EQ (0, differentOutside);
    EXPECT_TRUE (anyRedder);
    EXPECT_FALSE (anyLessRed);

    // The glow reaches x 246 to 298 and y 32 to 86, no further.
    EXPECT_EQ (246, changed.left);
    EXPECT_EQ (298, changed.right);
    EXPECT_EQ (32, changed.top);
    EXPECT_EQ (86, changed.bottom);
}

TEST (PedalFaces, LampIsCentredOnPixel272_59)
{
    const auto off = decode (pedalOff), on = decode (pedalOn);

    // The lit lamp's added light is centred on the lamp.
    double sum = 0, sumX = 0, sumY = 0;
    // Each pixel is weighted by how much red the lit face adds, so the centroid is the glow's
    // centre of light.
    forEachPixel (on, glowBox, nothing, [&] (int x, int y, juce::Colour c)
    {
        const auto added = (double) c.getRed() - off.getPixelAt (x, y).getRed();
        sum += added;
        sumX += added * x;
        sumY += added * y;
    });
    // Guards the divisions below; it holds only if some red was added.
    ASSERT_GT (sum, 0.0);
    EXPECT_NEAR (272.0, sumX / sum, 0.5);
    EXPECT_NEAR (59.0, sumY / sum, 0.5);

    // The dark housing, 28 pixels across, on the dark grey panel.
    const auto darkRun = [&] (bool horizontal)
    {
        // Sentinels: if no pixel is dark, the width comes out as −199 and the check fails.
        int first = 100, last = -100;
        for (int i = -25; i <= 25; ++i)
        {
            const auto c = horizontal ? off.getPixelAt (272 + i, 59) : off.getPixelAt (272, 59 + i);
            // A luminance below 35 counts as housing; the grey panel is lighter than that.
            if (luminance (c) < 35.0f)
            {
                first = std::min (first, i);
                last = std::max (last, i);
            }
        }
        return std::pair { first, last };
    };

    for (const auto horizontal : { true, false })
    {
        SCOPED_TRACE (horizontal ? "across" : "down");
        const auto [first, last] = darkRun (horizontal);
        // First −14 and last 13, for example, give a midpoint of −0.5 and a width of 28, which
        // passes both checks.
        EXPECT_NEAR (0.0, 0.5 * (first + last), 1.0);
        EXPECT_NEAR (28, last - first + 1, 2);
    }
}

//==============================================================================
struct Caption
{
    const char* name;
    Box box;
};

// Inclusive boxes in pixel coordinates of the 556 × 955 face.
const Caption captions[] {
    { "DRIVE", { 81, 168, 144, 189 } },
    { "LEVEL", { 400, 170, 464, 189 } },
    { "TONE", { 244, 221, 300, 241 } },
    { "ON_OFF", { 200, 854, 314, 879 } },
};

class CaptionBox : public ::testing::TestWithParam<Caption> {};

TEST_P (CaptionBox, HoldsLightLettersOnDarkWithNothingLightAroundIt)
{
    const auto& caption = GetParam();
    const auto face = decode (pedalOff);
    int light = 0, dark = 0, total = 0, lightAround = 0;

    // Inside the box, luminance above 150 counts as lettering and below 100 as background; values
    // between are neither.
    forEachPixel (face, caption.box, nothing, [&] (int, int, juce::Colour c)
    {
        ++total;
        light += luminance (c) > 150.0f;
        dark += luminance (c) < 100.0f;
    });
    // Visits the ring two to five pixels beyond the box; the first pixel of margin is skipped so
    // that the edges of the letters do not count.
    forEachPixel (face, caption.box.expanded (5), caption.box.expanded (1), [&] (int, int, juce::Colour c)
    {
        lightAround += luminance (c) > 120.0f;
    });

    // At least a sixth of the box must be light and a quarter dark.
    EXPECT_GT (light, total / 6);
    EXPECT_GT (dark, total / 4);
    EXPECT_EQ (0, lightAround);
}

INSTANTIATE_TEST_SUITE_P (PedalFaces, CaptionBox, ::testing::ValuesIn (captions), caseName<Caption>);

//==============================================================================
struct Window
{
    const char* name;
    Box box;
};

// Each window is 104 by 33 pixels, both ends included.
const Window readoutWindows[] {
    { "drive", { 64, 200, 167, 232 } },
    { "level", { 384, 200, 487, 232 } },
    { "tone", { 221, 251, 324, 283 } },
};

class ReadoutWindow : public ::testing::TestWithParam<Window> {};

TEST_P (ReadoutWindow, IsDarkInsideItsBoxOnTheLighterPanel)
{
    const auto& window = GetParam();
    const auto face = decode (pedalOff);
    // Shrunk by 3 on each side, so the window's edge does not count as inside.
    const auto inner = Box { window.box.left + 3, window.box.top + 3, window.box.right - 3, window.box.bottom - 3 };

    float brightestInside = 0;
    double insideSum = 0, aroundSum = 0;
    int insideCount = 0, aroundCount = 0;

    forEachPixel (face, inner, nothing, [&] (int, int, juce::Colour c)
    {
        brightestInside = std::max (brightestInside, luminance (c));
        insideSum += luminance (c);
        ++insideCount;
    });
    // The panel ring runs four to six pixels outside the window's box.
    forEachPixel (face, window.box.expanded (6), window.box.expanded (3), [&] (int, int, juce::Colour c)
    {
        aroundSum += luminance (c);
        ++aroundCount;
    });

    EXPECT_LT (brightestInside, 45.0f);
    // The panel around the window must average at least 20 brighter than its inside.
    EXPECT_GT (aroundSum / aroundCount, insideSum / insideCount + 20.0);
}

INSTANTIATE_TEST_SUITE_P (PedalFaces, ReadoutWindow, ::testing::ValuesIn (readoutWindows), caseName<Window>);

TEST (PedalFaces, FootswitchPadIsDarkWithABlackBorderAtItsOuterEdge)
{
    const auto face = decode (pedalOff);
    const Box pad { 34, 554, 510, 842 };

    float brightestInside = 0;
    // Shrunk by 10, so the black border at the pad's edge stays out of this measurement.
    forEachPixel (face, pad.expanded (-10), nothing, [&] (int, int, juce::Colour c)
    {
        brightestInside = std::max (brightestInside, luminance (c));
    });
    EXPECT_LT (brightestInside, 80.0f);

    // Mid-points of the four sides: 5 pixels inside the outer edge is the black border, 5
    // pixels outside it the body.
    struct Probe { int insideX, insideY, outsideX, outsideY; };
    // 272 is the middle of 34 to 510 and 698 the middle of 554 to 842. For example, 559 is 554 +
    // 5, inside the pad, and 549 is 5 outside it.
    for (const auto& p : { Probe { 272, 559, 272, 549 }, Probe { 272, 837, 272, 847 },
                           Probe { 39, 698, 29, 698 }, Probe { 505, 698, 515, 698 } })
    {
        SCOPED_TRACE (std::to_string (p.insideX) + ", " + std::to_string (p.insideY));
        const auto border = luminance (face.getPixelAt (p.insideX, p.insideY));
        EXPECT_LT (border, 25.0f);
        EXPECT_GT (luminance (face.getPixelAt (p.outsideX, p.outsideY)), border + 10.0f);
    }
}

TEST (PedalFaces, UpperPanelIsDarkGreyOnTheColouredBody)
{
    const auto face = decode (pedalOff);
    // Near-grey means that the largest and smallest of red, green and blue are under 12 apart; the
    // panel must also be neither near black nor light.
    const auto isDarkGrey = [] (juce::Colour c)
    {
        const auto spread = std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) - std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
        return spread < 12 && luminance (c) > 25.0f && luminance (c) < 110.0f;
    };

    // Just inside each side of x 7 to 548, y 3 to 329, and just outside it.
    for (const auto& [x, y] : { std::pair { 12, 150 }, { 543, 150 }, { 272, 8 }, { 272, 324 }, { 40, 40 }, { 515, 300 } })
        EXPECT_TRUE (isDarkGrey (face.getPixelAt (x, y))) << x << ", " << y;

    // Outside: x 3 is four left of 7, x 552 four right of 548, and y 336 seven below 329. The
    // points tested above lie five inside each edge, such as 12 = 7 + 5 and 324 = 329 − 5.
    for (const auto& [x, y] : { std::pair { 3, 150 }, { 552, 150 }, { 272, 336 } })
        EXPECT_FALSE (isDarkGrey (face.getPixelAt (x, y))) << x << ", " << y;
}

TEST (PedalFaces, AreTransparentOutsideTheRoundedOutline)
{
    // The same outline holds for both the dark and the lit face.
    for (const auto resource : { pedalOff, pedalOn })
    {
        const auto face = decode (resource);
        for (const auto& [x, y] : { std::pair { 0, 0 }, { 555, 0 }, { 0, 954 }, { 555, 954 } })
            EXPECT_EQ (0, face.getPixelAt (x, y).getAlpha()) << resource << ": " << x << ", " << y;
        // (278, 477) is near the middle of the 556 × 955 face; (278, 1) shows that the outline
        // reaches the top row at its middle.
        EXPECT_EQ (255, face.getPixelAt (278, 477).getAlpha());
        EXPECT_EQ (255, face.getPixelAt (278, 1).getAlpha());
    }
}

TEST (Background, IsFullyOpaqueAndDark)
{
    const auto image = decode (background);
    int translucent = 0;
    double sum = 0;

    // The inclusive box 0 to 580 by 0 to 776 covers all 581 × 777 pixels.
    forEachPixel (image, { 0, 0, 580, 776 }, nothing, [&] (int, int, juce::Colour c)
    {
        translucent += c.getAlpha() != 255;
        sum += luminance (c);
    });

    EXPECT_EQ (0, translucent);
    // The mean over 581 × 777 = 451437 pixels must stay below 60 on the 0–255 scale.
    EXPECT_LT (sum / (581.0 * 777.0), 60.0);
}
} // namespace
