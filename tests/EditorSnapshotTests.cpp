// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as it renders at its default size, checked at a few telling pixels.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tarvik::test::OpenEditor;
using tarvik::test::PanelParts;

namespace
{
// Where the pedal picture lands at 245 x 385: its top-left corner and its scale.
constexpr float pedalLeft = 21.28f, pedalTop = 23.0f, pedalScale = 0.362304f;

juce::Point<int> onScreen (juce::Point<float> inPedalPicture)
{
    return { juce::roundToInt (pedalLeft + inPedalPicture.x * pedalScale),
             juce::roundToInt (pedalTop + inPedalPicture.y * pedalScale) };
}

int difference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }

juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds());
}

class EditorSnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        open.editor().setSize (245, 385);
        background.setSize (245, 385);
        backgroundAlone = snapshotOf (background);
    }

    TarvikAudioProcessor processor;
    OpenEditor open { processor };
    PanelParts parts { open.editor() };
    FloorImage background;
    juce::Image backgroundAlone;
};
} // namespace

TEST_F (EditorSnapshot, PedalPictureCoversItsRectangleAndTheBackgroundShowsAroundIt)
{
    const auto snapshot = snapshotOf (open.editor());
    ASSERT_EQ (snapshot.getBounds(), juce::Rectangle<int> (245, 385));

    // The picture spans x 21.28 to 222.72 and y 23 to 369: pixel pairs across each of its
    // edges, then the margins.
    const juce::Point<int> insideEdges[] { { 122, 23 }, { 122, 368 }, { 22, 200 }, { 221, 200 } };
    const juce::Point<int> margins[] { { 122, 22 }, { 122, 369 }, { 20, 200 }, { 223, 200 },
                                       { 5, 200 }, { 240, 200 }, { 122, 5 }, { 12, 375 } };

    for (auto p : insideEdges)
        EXPECT_GT (difference (snapshot.getPixelAt (p.x, p.y), backgroundAlone.getPixelAt (p.x, p.y)), 15) << p.toString();

    for (auto p : margins)
        EXPECT_LE (difference (snapshot.getPixelAt (p.x, p.y), backgroundAlone.getPixelAt (p.x, p.y)), 2) << p.toString();

    // Flat areas of the picture, where scaling keeps the colour: red body at both sides, name
    // plate, its lettering, the ON/OFF caption.
    const auto pedal = parts.pedalFace.onImage;
    const juce::Point<float> inPicture[] { { 20.0f, 355.0f }, { 530.0f, 700.0f }, { 5.0f, 477.0f },
                                           { 90.0f, 480.0f }, { 150.0f, 430.0f }, { 272.0f, 870.0f } };
    for (auto p : inPicture)
    {
        const auto at = onScreen (p);
        const auto expected = pedal.getPixelAt ((int) p.x, (int) p.y);
        EXPECT_LE (difference (snapshot.getPixelAt (at.x, at.y), expected), 12) << p.toString() << " at " << at.toString();
    }
}

TEST_F (EditorSnapshot, LampIsLitWhileTheEffectIsOnAndDarkAfterTheFootswitch)
{
    const auto lamp = onScreen ({ 265.0f, 59.0f });
    const auto lit = snapshotOf (open.editor()).getPixelAt (lamp.x, lamp.y);

    tarvik::test::clickAt (parts.panel, parts.footswitch.getBounds().getCentre());
    const auto dark = snapshotOf (open.editor()).getPixelAt (lamp.x, lamp.y);

    EXPECT_GT (lit.getRed(), 200);
    EXPECT_LT (lit.getGreen(), 120);
    EXPECT_LT (dark.getRed(), 90);
}

TEST_F (EditorSnapshot, KnobAtTheCentreValuePointsStraightUp)
{
    ASSERT_EQ (processor.drive.load(), 0.5f);
    const auto snapshot = snapshotOf (open.editor());
    const auto knob = parts.sliders[0]->getBounds().toFloat();
    const auto centre = knob.getCentre();

    // Darkness summed along a short ray from the centre, inside the silver cap.
    auto rayDarkness = [&] (float degreesFromUp)
    {
        const auto angle = juce::degreesToRadians (degreesFromUp);
        auto sum = 0.0f;
        for (auto r = 0.1f; r <= 0.2f; r += 0.02f)
        {
            const auto p = centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * (r * knob.getWidth());
            sum += 1.0f - brightness (snapshot.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)));
        }
        return sum;
    };

    const auto up = rayDarkness (0.0f);
    for (auto other : { -150.0f, -90.0f, -45.0f, 45.0f, 90.0f, 150.0f, 180.0f })
        EXPECT_GT (up, rayDarkness (other) + 0.3f) << other << " degrees";
}
