// SPDX-License-Identifier: GPL-3.0-or-later
// What opening, using, restoring under and reopening the editor does to the processor and
// to what the panel shows.
#include "EditorTestSupport.h"
#include "TestHosting.h"

#include <gtest/gtest.h>

#include <map>

using tarvik::test::deliverPendingMessages;
using tarvik::test::OpenEditor;
using tarvik::test::PanelParts;

namespace
{
/** Counts the value-change notifications of sliders; each one is one control operation call. */
struct NotificationCounter : juce::Slider::Listener
{
    // The map default-constructs a missing entry as 0, so a slider that never notified reads as a
    // count of 0 when it is looked up later.
    void sliderValueChanged (juce::Slider* slider) override { ++count[slider]; }
    std::map<juce::Slider*, int> count;
};

// Binds a knob's name to its control, its published setting and the law between them through
// pointers to members, so one loop can check all three knobs.
struct Knob
{
    const char* name;
    std::atomic<float> TarvikAudioProcessor::*control;
    std::atomic<float> TarvikAudioProcessor::PublishedSettings::*setting;
    // The law maps a control value to the published setting; the tests compare its result with
    // EXPECT_EQ, so the processor must produce exactly the same float.
    float (*law) (float);
};

// The order drive, tone, level must match the index order of the panel's sliders, labels and
// frames, because the checks below pair knobs[i] with index i.
const Knob knobs[] {
    { "drive", &TarvikAudioProcessor::drive, &TarvikAudioProcessor::PublishedSettings::driveGain, &TarvikAudioProcessor::driveGainForControl },
    { "tone", &TarvikAudioProcessor::tone, &TarvikAudioProcessor::PublishedSettings::toneCutoff, &TarvikAudioProcessor::toneCutoffForControl },
    { "level", &TarvikAudioProcessor::level, &TarvikAudioProcessor::PublishedSettings::outputGain, &TarvikAudioProcessor::levelGainForControl },
};

// One value written straight into every control before the editor opens, and what the processor
// and panel hold once the message loop has run.
struct OpeningCase
{
    const char* name;
    float stored;         // put into the control block without a control operation
    bool operationCalled;
    float controlAfter;
    const char* readout;
    int frame;
};

void PrintTo (const OpeningCase& c, std::ostream* os) { *os << c.name; }

// The numbers fit frame = value × 300 and readout = value × 11 cut to one decimal: 0.3 gives frame
// 90 and "3.3". A value of 1.7 ends as 1.0, and zero or -0.2 call no operation.
const OpeningCase openingCases[] {
    { "inside_the_range", 0.3f, true, 0.3f, "3.3", 90 },
    { "top", 1.0f, true, 1.0f, "11.0", 300 },
    { "exactly_zero", 0.0f, false, 0.0f, "0.0", 0 },
    { "above_the_range_is_stored_back_as_the_top", 1.7f, true, 1.0f, "11.0", 300 },
    { "below_the_range_stays_as_it_was", -0.2f, false, -0.2f, "0.0", 0 },
};

class OpeningTheEditor : public ::testing::TestWithParam<OpeningCase>
{
};
} // namespace

// The controls are set behind the processor's back, so the published settings only move if the
// editor's hand-back calls the control operations.
TEST_P (OpeningTheEditor, HandsEachKnobsValueBackOnceAfterTheMessageLoopRunsUnlessItIsZero)
{
    const auto& c = GetParam();
    TarvikAudioProcessor processor;
    const auto& published = processor.getPublishedSettings();

    // The published settings still belong to the defaults: only a control operation moves them.
    for (const auto& knob : knobs)
        (processor.*knob.control).store (c.stored);

    OpenEditor open (processor);
    PanelParts parts (open.editor());
    NotificationCounter counter;
    for (auto* slider : parts.sliders)
        slider->addListener (&counter);

    // Checked before any message is delivered: the published settings still equal law(0.5), so
    // opening must post the hand-back rather than call the operations during construction.
    for (const auto& knob : knobs)
        EXPECT_EQ ((published.*knob.setting).load(), knob.law (0.5f)) << knob.name << ": called before the loop ran";

    deliverPendingMessages();
    // The second delivery fails the counts below if handling the first batch posted another round
    // of notifications.
    deliverPendingMessages();   // nothing further arrives later

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& knob = knobs[i];
        SCOPED_TRACE (knob.name);
        EXPECT_EQ (counter.count[parts.sliders[i]], c.operationCalled ? 1 : 0);
        EXPECT_EQ ((processor.*knob.control).load(), c.controlAfter);
        // Without a call, the published setting keeps its default law(0.5) even where the control
        // now holds something else, such as -0.2.
        EXPECT_EQ ((published.*knob.setting).load(), knob.law (c.operationCalled ? c.controlAfter : 0.5f));
        EXPECT_EQ (parts.labels[i]->getText(), c.readout);
        EXPECT_EQ (parts.shownFrame ((int) i), c.frame);
    }

    for (auto* slider : parts.sliders)
        slider->removeListener (&counter);
}

INSTANTIATE_TEST_SUITE_P (Editor, OpeningTheEditor, ::testing::ValuesIn (openingCases),
                          [] (const auto& test) { return std::string (test.param.name); });

// Tone at 0.75 gives frame 0.75 × 300 = 225 and readout 8.25 cut to "8.2", not rounded to "8.3".
TEST (Editor, TurningAKnobCallsItsOperationAndMovesOnlyItsOwnFrameAndReadout)
{
    TarvikAudioProcessor processor;
    OpenEditor open (processor);
    PanelParts parts (open.editor());
    deliverPendingMessages();

    // With sendNotificationSync the slider's listeners run before setValue returns, so no message
    // delivery is needed before the checks.
    parts.sliders[1]->setValue (0.75, juce::sendNotificationSync);

    EXPECT_EQ (processor.tone.load(), 0.75f);
    EXPECT_EQ (processor.getPublishedSettings().toneCutoff.load(), TarvikAudioProcessor::toneCutoffForControl (0.75f));
    EXPECT_EQ (parts.shownFrame (1), 225);
    EXPECT_EQ (parts.labels[1]->getText(), "8.2");

    // The other two knobs keep the default 0.5, which shows as frame 150 and readout "5.5".
    EXPECT_EQ (processor.drive.load(), 0.5f);
    EXPECT_EQ (processor.level.load(), 0.5f);
    EXPECT_EQ (parts.shownFrame (0), 150);
    EXPECT_EQ (parts.shownFrame (2), 150);
    EXPECT_EQ (parts.labels[0]->getText(), "5.5");
    EXPECT_EQ (parts.labels[2]->getText(), "5.5");
}

namespace
{
// A point on the panel and whether one click there flips the effect.
struct ClickCase
{
    const char* name;
    juce::Point<int> where;   // in a 245 x 385 panel
    bool toggles;
};

void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

// At 245 x 385 the footswitch spans x 35 to 207 and y 223 to 329, so (35, 329) is its last pixel
// and (120, 330) lies one row below it.
const ClickCase clickCases[] {
    { "footswitch_pad", { 120, 280 }, true },
    { "footswitch_rectangle_corner_beyond_the_pad", { 35, 329 }, true },
    { "name_plate_above_the_footswitch", { 120, 200 }, false },
    { "just_below_the_footswitch_rectangle", { 120, 330 }, false },
    { "readout", { 60, 100 }, false },
};

class FootswitchClick : public ::testing::TestWithParam<ClickCase>
{
};
} // namespace

TEST_P (FootswitchClick, FlipsTheSwitchAndThePedalPictureTogetherTwoClicksRestoreBoth)
{
    const auto& c = GetParam();
    TarvikAudioProcessor processor;
    OpenEditor open (processor);
    // The click points only hold at this size, so the editor is sized before the parts are found.
    open.editor().setSize (245, 385);
    PanelParts parts (open.editor());
    auto& pedal = parts.pedalFace;

    // The effect starts on; the checks after each click count from this state.
    ASSERT_TRUE (pedal.currentImage == pedal.onImage);

    tarvik::test::clickAt (parts.panel, c.where);
    EXPECT_EQ (processor.effectOn.load(), ! c.toggles);
    EXPECT_TRUE (pedal.currentImage == (c.toggles ? pedal.offImage : pedal.onImage));

    tarvik::test::clickAt (parts.panel, c.where);
    EXPECT_TRUE (processor.effectOn.load());
    EXPECT_TRUE (pedal.currentImage == pedal.onImage);
}

INSTANTIATE_TEST_SUITE_P (Editor, FootswitchClick, ::testing::ValuesIn (clickCases),
                          [] (const auto& test) { return std::string (test.param.name); });

namespace
{
// A snapshot of everything the panel shows: slider values, readouts, frames and the pedal picture.
struct Shown
{
    double values[3];
    juce::String readouts[3];
    int frames[3];
    bool pedalOn;

    explicit Shown (const PanelParts& parts)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            values[i] = parts.sliders[i]->getValue();
            readouts[i] = parts.labels[i]->getText();
            frames[i] = parts.shownFrame ((int) i);
        }

        pedalOn = parts.pedalFace.currentImage == parts.pedalFace.onImage;
    }

    void expectEqual (const Shown& other) const
    {
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (values[i], other.values[i]) << "knob " << i;
            EXPECT_EQ (readouts[i], other.readouts[i]) << "knob " << i;
            EXPECT_EQ (frames[i], other.frames[i]) << "knob " << i;
        }

        EXPECT_EQ (pedalOn, other.pedalOn);
    }
};

// Feeds the processor a state chunk in the same way a host restores a project.
void restore (TarvikAudioProcessor& processor, float drive, float tone, float level, float effectOn)
{
    const auto chunk = tarvik::test::makeChunk (drive, tone, level, effectOn);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
} // namespace

// Restoring under an open editor changes the processor but not the panel; the snapshot is taken
// after the first delivery so that the opening hand-back is already settled.
TEST (Editor, StateRestoreWhileOpenMovesNothingOnThePanel)
{
    TarvikAudioProcessor processor;
    OpenEditor open (processor);
    PanelParts parts (open.editor());
    deliverPendingMessages();
    const Shown before (parts);

    restore (processor, 0.1f, 0.9f, 0.2f, 0.0f);
    deliverPendingMessages();

    // These asserts make sure the restore took effect, so an unchanged panel cannot come from a
    // restore that did nothing.
    ASSERT_EQ (processor.drive.load(), 0.1f);
    ASSERT_FALSE (processor.effectOn.load());
    Shown (parts).expectEqual (before);
}

TEST (Editor, ReopeningShowsTheProcessorsCurrentValuesNotThoseOfTheLastPanel)
{
    TarvikAudioProcessor processor;

    {
        OpenEditor open (processor);
        PanelParts parts (open.editor());
        deliverPendingMessages();
        // This change happens in an editor that is destroyed at the end of the block; the reopened
        // panel must not carry 0.8 forward.
        parts.sliders[0]->setValue (0.8, juce::sendNotificationSync);
    }

    restore (processor, 0.25f, 0.6f, 0.95f, 0.0f);

    OpenEditor reopened (processor);
    PanelParts parts (reopened.editor());
    const float expectedValues[] { 0.25f, 0.6f, 0.95f };
    // 0.25 × 11 = 2.75 shows as "2.7" and 0.95 × 11 = 10.45 as "10.4"; the frames are 0.25, 0.6
    // and 0.95 × 300.
    const char* expectedReadouts[] { "2.7", "6.6", "10.4" };
    const int expectedFrames[] { 75, 180, 285 };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (parts.sliders[i]->getValue(), (double) expectedValues[i]) << "knob " << i;
        EXPECT_EQ (parts.labels[i]->getText(), expectedReadouts[i]) << "knob " << i;
        EXPECT_EQ (parts.shownFrame ((int) i), expectedFrames[i]) << "knob " << i;
    }

    EXPECT_TRUE (parts.pedalFace.currentImage == parts.pedalFace.offImage);
}

TEST (Editor, ThreeKnobsShareOneDecodedSetOfFrames)
{
    TarvikAudioProcessor processor;
    OpenEditor open (processor);
    PanelParts parts (open.editor());

    for (size_t i = 0; i < KnobImage::numFrames; ++i)
    {
        const auto& frame = parts.knobs[0]->frames[i];
        ASSERT_TRUE (frame.isValid()) << "frame " << i;
        // juce::Image equality compares the shared image object; the BitmapData check below also
        // proves that the pixels sit at one address for all three knobs.
        ASSERT_TRUE (parts.knobs[1]->frames[i] == frame) << "frame " << i;
        ASSERT_TRUE (parts.knobs[2]->frames[i] == frame) << "frame " << i;

        const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData otherPixels (parts.knobs[2]->frames[i], juce::Image::BitmapData::readOnly);
        ASSERT_EQ (pixels.data, otherPixels.data) << "frame " << i;
    }
}
