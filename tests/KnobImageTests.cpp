// SPDX-License-Identifier: GPL-3.0-or-later
// Which knob frame a value shows, and how a knob image draws it.
#include "KnobImage.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
// One case: a value in a minimum to maximum range, and the frame index it must show. The name
// labels the generated test.
struct FrameCase
{
    const char* name;
    float value, minimum, maximum;
    int frame;
};

// Makes gtest print a case by its name rather than its raw bytes.
void PrintTo (const FrameCase& c, std::ostream* os) { *os << c.name; }

const float notANumber = std::numeric_limits<float>::quiet_NaN();

// Frame i covers the values from i / 301 up to (i + 1) / 301; the last frame also takes 1.0.
const FrameCase frameCases[] {
    { "bottom", 0.0f, 0.0f, 1.0f, 0 },
    { "quarter", 0.25f, 0.0f, 1.0f, 75 },
    { "centre_points_straight_up", 0.5f, 0.0f, 1.0f, 150 },
    { "three_quarters", 0.75f, 0.0f, 1.0f, 225 },
    { "just_below_the_top", 0.999f, 0.0f, 1.0f, 300 },
    { "top_is_clamped_from_301", 1.0f, 0.0f, 1.0f, 300 },
    { "below_the_range", -0.1f, 0.0f, 1.0f, 0 },
    { "above_the_range", 1.5f, 0.0f, 1.0f, 300 },
    { "not_a_number", notANumber, 0.0f, 1.0f, 0 },
    { "empty_range_below", 0.2f, 0.5f, 0.5f, 0 },
    { "empty_range_at_its_value", 0.5f, 0.5f, 0.5f, 0 },
    { "empty_range_above", 0.8f, 0.5f, 0.5f, 0 },
    { "shifted_range", 1.0f, 0.5f, 1.5f, 150 },
};

// All cases share one KnobImage. Each case sets minimum and maximum itself, so the cases do not
// depend on running order.
class FrameSelection : public ::testing::TestWithParam<FrameCase>
{
protected:
    // Decoding the strip once serves every case.
    static void SetUpTestSuite() { knob = std::make_unique<KnobImage>(); }
    static void TearDownTestSuite() { knob.reset(); }

    static std::unique_ptr<KnobImage> knob;
};

std::unique_ptr<KnobImage> FrameSelection::knob;
} // namespace

TEST_P (FrameSelection, ValueShowsItsFrame)
{
    const auto& c = GetParam();
    knob->minimum = c.minimum;
    knob->maximum = c.maximum;

    knob->updateImage (c.value);

    ASSERT_TRUE (knob->currentFrame.isValid());
    // Worked values: 0.25 * 301 = 75.25 gives frame 75, and 0.999 * 301 = 300.7 gives 300. For 1.0
    // in the range 0.5 to 1.5, the position is 0.5 and 0.5 * 301 = 150.5 gives 150.
    EXPECT_TRUE (knob->currentFrame == knob->frames[(size_t) c.frame]);
    // span must follow maximum minus minimum. For the empty ranges it is 0, and every such case
    // expects frame 0.
    EXPECT_EQ (knob->span, c.maximum - c.minimum);
}

INSTANTIATE_TEST_SUITE_P (Knob, FrameSelection, ::testing::ValuesIn (frameCases),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST (KnobImage, LoadsEveryFrameOfTheStripDistinctly)
{
    const KnobImage knob;

    for (size_t i = 0; i < knob.frames.size(); ++i)
    {
        ASSERT_TRUE (knob.frames[i].isValid()) << "frame " << i;
        // Every frame of the strip must be 253 by 253 pixels.
        EXPECT_EQ (knob.frames[i].getBounds(), juce::Rectangle<int> (253, 253)) << "frame " << i;

        if (i > 0)
        {
            // Neighbouring frames must not compare equal under Image's operator==.
            EXPECT_FALSE (knob.frames[i] == knob.frames[i - 1]) << "frame " << i;
        }
    }
}

TEST (KnobImage, SliderPaintedBeforeAnyFrameChoiceShowsNothingAndAfterwardsTheFrameScaledToItsSize)
{
    KnobImage knob;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&knob);
    slider.setSize (60, 40);

    // No frame has been chosen yet, so every snapshot pixel must be fully transparent.
    const auto before = slider.createComponentSnapshot (slider.getLocalBounds());
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            ASSERT_EQ (before.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    knob.updateImage (0.5f);
    const auto after = slider.createComponentSnapshot (slider.getLocalBounds());

    // The frame is stretched over the whole slider: its transparent corners stay transparent
    // and its opaque centre lands in the slider's centre.
    EXPECT_EQ (after.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (after.getPixelAt (59, 39).getAlpha(), 0);
    EXPECT_EQ (after.getPixelAt (30, 20).getAlpha(), 255);

    // Detaches the slider from the knob's look and feel before the test's objects are destroyed.
    slider.setLookAndFeel (nullptr);
}
