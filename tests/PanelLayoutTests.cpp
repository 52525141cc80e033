// SPDX-License-Identifier: GPL-3.0-or-later
// Where the panel puts its parts at the editor's sizes, the pedal's placement, the readout text
// and the editor's size rules.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using tarvik::test::OpenEditor;
using tarvik::test::PanelParts;
using Rect = juce::Rectangle<int>;

namespace
{
// The expected bounds of each part and the readout font height at one editor size.
struct LayoutCase
{
    int width, height;
    // drive, tone and level slider; drive, tone and level label; footswitch; link
    Rect sliders[3], labels[3], footswitch, link;
    // The three heights fit 0.03 × editor height: 385 gives 11.55 and 314 gives 9.42.
    float readoutFontHeight;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

// The default, the minimum and the maximum sizes of the constrainer. The footswitch's left edge of
// 28 at width 200 shows that fractional edges are cut toward zero.
const LayoutCase layoutCases[] {
    { 245, 385,
      { { 39, 34, 46, 46 }, { 96, 53, 46, 46 }, { 156, 34, 46, 46 } },
      { { 33, 94, 61, 15 }, { 89, 111, 61, 15 }, { 149, 94, 61, 15 } },
      { 35, 223, 173, 107 }, { 61, 365, 122, 19 }, 11.55f },
    { 200, 314,
      { { 32, 28, 38, 38 }, { 79, 43, 38, 38 }, { 128, 28, 38, 38 } },
      { { 27, 76, 50, 12 }, { 73, 91, 50, 12 }, { 122, 76, 50, 12 } },
      { 28, 182, 142, 87 }, { 50, 298, 100, 15 }, 9.42f },   // 0.145 x 200 is 28.999... in double
    { 1200, 1885,
      { { 195, 169, 228, 228 }, { 474, 263, 228, 228 }, { 768, 169, 228, 228 } },
      { { 162, 461, 300, 75 }, { 438, 546, 300, 75 }, { 732, 461, 300, 75 } },
      { 174, 1093, 852, 527 }, { 300, 1790, 600, 94 }, 56.55f },
};

class PanelLayout : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (PanelLayout, EveryPartSitsAtItsFractionOfThePanel)
{
    const auto& c = GetParam();
    TarvikAudioProcessor processor;
    OpenEditor open (processor);
    PanelParts parts (open.editor());

    // The parts are found first and then resized, so the check covers relaying out existing
    // children and not a fresh layout.
    open.editor().setSize (c.width, c.height);

    // A rectangle built from two ints sits at the origin, so this also checks that the parts start
    // at (0, 0).
    const Rect whole { c.width, c.height };
    EXPECT_EQ (parts.panel.getBounds(), whole);
    EXPECT_EQ (parts.background.getBounds(), whole);
    EXPECT_EQ (parts.pedalFace.getBounds(), whole);

    for (size_t knob = 0; knob < 3; ++knob)
    {
        EXPECT_EQ (parts.sliders[knob]->getBounds(), c.sliders[knob]) << "knob " << knob;
        EXPECT_EQ (parts.labels[knob]->getBounds(), c.labels[knob]) << "knob " << knob;
        EXPECT_FLOAT_EQ (parts.labels[knob]->getFont().getHeight(), c.readoutFontHeight) << "knob " << knob;
    }

    EXPECT_EQ (parts.footswitch.getBounds(), c.footswitch);
    EXPECT_EQ (parts.websiteLink.getBounds(), c.link);
}

INSTANTIATE_TEST_SUITE_P (Editor, PanelLayout, ::testing::ValuesIn (layoutCases));

namespace
{
// The rectangle the pedal picture must fill at one size, and the scale and offsets of the picture
// inside it.
struct PedalCase
{
    int width, height;
    Rect rectangle;
    float scale, left, top;
};

void PrintTo (const PedalCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

// At 245 x 385: min(220/556, 346/955) = 0.3623 sets the height, so the width is 201.4 and left =
// 12 + (220 - 201.4) / 2 = 21.28.
const PedalCase pedalCases[] {
    { 245, 385, { 12, 23, 220, 346 }, 0.362304f, 21.28f, 23.0f },
    { 200, 314, { 10, 18, 180, 282 }, 0.295288f, 17.91f, 18.0f },
    { 1200, 1885, { 60, 113, 1080, 1696 }, 1.775916f, 106.30f, 113.0f },
};

class PedalPlacement : public ::testing::TestWithParam<PedalCase>
{
};
} // namespace

TEST_P (PedalPlacement, PictureFillsTheRectangleHeightAndIsCentredAcross)
{
    const auto& c = GetParam();
    EffectBaseImage pedal;
    pedal.setSize (c.width, c.height);

    const auto rectangle = pedal.pedalRectangle (pedal.getWidth(), pedal.getHeight());
    EXPECT_EQ (rectangle, c.rectangle);

    // The component draws with the framework's centred placement; this is where it lands.
    ASSERT_EQ (pedal.currentImage.getBounds(), Rect (556, 955));
    // Centred placement scales both axes by the smaller ratio and centres the result; mat00 and
    // mat11 hold the scale, and mat02 and mat12 hold the offsets.
    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .getTransformToFit (pedal.currentImage.getBounds().toFloat(), rectangle.toFloat());
    EXPECT_NEAR (placed.mat00, c.scale, 1e-6);
    EXPECT_NEAR (placed.mat11, c.scale, 1e-6);
    // The expected offsets are given to two decimals, hence the looser tolerance than for the
    // scale.
    EXPECT_NEAR (placed.mat02, c.left, 0.005);
    EXPECT_NEAR (placed.mat12, c.top, 0.005);
}

INSTANTIATE_TEST_SUITE_P (Editor, PedalPlacement, ::testing::ValuesIn (pedalCases));

namespace
{
struct ReadoutCase
{
    double value;
    const char* text;
};

// 0.999 × 11 = 10.989 shows as "10.9", so the readout truncates rather than rounds to "11.0".
const ReadoutCase readoutCases[] {
    { 0.0, "0.0" }, { 0.5, "5.5" }, { 0.999, "10.9" }, { 1.0, "11.0" },
};

class KnobReadout : public ::testing::TestWithParam<ReadoutCase>
{
};
} // namespace

TEST_P (KnobReadout, ShowsTheValueOnTheElevenScaleTruncatedToOneDecimal)
{
    EXPECT_EQ (AppGUI::knobReadout (GetParam().value), juce::String (GetParam().text));
}

// Test names may hold only letters, digits and underscores, so the value becomes whole
// thousandths: 0, 500, 999, 1000.
INSTANTIATE_TEST_SUITE_P (Editor, KnobReadout, ::testing::ValuesIn (readoutCases),
                          [] (const auto& test) { return "value_" + std::to_string ((int) (test.param.value * 1000)) + "_per_mille"; });

namespace
{
struct InitialSizeCase
{
    std::optional<int> userAreaHeight;
    juce::Point<int> size;
};

void PrintTo (const InitialSizeCase& c, std::ostream* os)
{
    if (c.userAreaHeight)
        *os << "user area " << *c.userAreaHeight << " high";
    else
        *os << "no primary display";
}

// The heights fit 0.65 × user-area height cut down: 875 gives 568.75, shown as 568.
const InitialSizeCase initialSizeCases[] {
    { std::nullopt, { 245, 385 } },
    { 500, { 245, 385 } },
    { 592, { 245, 385 } },   // 384.8 is not above the default
    { 600, { 248, 390 } },
    { 875, { 361, 568 } },
    { 1055, { 436, 685 } },
    { 1415, { 585, 919 } },
    { 3000, { 1240, 1950 } },   // not limited to the resize range
};

class InitialSize : public ::testing::TestWithParam<InitialSizeCase>
{
};
} // namespace

TEST_P (InitialSize, GrowsWithTheDisplayBeyondTheDefault)
{
    EXPECT_EQ (TarvikProcessorEditor::initialSizeFor (GetParam().userAreaHeight), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P (Editor, InitialSize, ::testing::ValuesIn (initialSizeCases));

TEST (Editor, OpensAtTheDisplaysSizeResizableWithinLimitsAtAFixedAspectRatio)
{
    TarvikAudioProcessor processor;
    OpenEditor open (processor);
    auto& editor = open.editor();

    // This reads the real primary display, or none when running headless, so the test holds on any
    // machine.
    std::optional<int> userAreaHeight;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userAreaHeight = display->userArea.getHeight();

    const auto size = TarvikProcessorEditor::initialSizeFor (userAreaHeight);
    EXPECT_EQ (editor.getBounds(), Rect (size.x, size.y));
    EXPECT_EQ (editor.getChildComponent (0)->getBounds(), editor.getLocalBounds());

    EXPECT_TRUE (editor.isResizable());
    // One child, the panel, means the editor adds no resizer corner of its own.
    EXPECT_EQ (editor.getNumChildComponents(), 1);   // no resize corner of its own

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 200);
    EXPECT_EQ (constrainer->getMinimumHeight(), 314);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1885);
    // Compared exactly, so the constrainer must store this very double.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.6363636255264282);
}
