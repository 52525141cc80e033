// SPDX-License-Identifier: GPL-3.0-or-later
// What the host hears from the panel: every change the player makes tells it that the pedal's
// state changed (so that it can mark its project modified), once per change and twice per drag
// at most, on the message thread, and nothing when the panel merely opens.
#include "EditorTestSupport.h"
#include "StateChangeListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tarvik::test::deliverPendingMessages;
using tarvik::test::OpenEditor;
using tarvik::test::PanelParts;

namespace
{
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, downAt, now, 1, false };
}

/** A press on the slider's centre, `steps` moves upwards by `distance` in all, the release. */
void drag (juce::Slider& slider, float distance, int steps)
{
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseAt (slider, start, start));

    for (int step = 1; step <= steps; ++step)
        slider.mouseDrag (mouseAt (slider, start.translated (0.0f, -distance * (float) step / (float) steps), start));

    slider.mouseUp (mouseAt (slider, start.translated (0.0f, -distance), start));
}

/** An open editor over a processor whose knobs are not at zero, the host listening. */
class PanelAndHost : public ::testing::Test
{
protected:
    PanelAndHost()
    {
        processor.drive = 0.3f;
        processor.tone = 0.6f;
        processor.level = 0.9f;
        processor.addListener (&host);
    }

    ~PanelAndHost() override { processor.removeListener (&host); }

    TarvikAudioProcessor processor;
    tarvik::test::StateChangeListener host;
};
} // namespace

TEST_F (PanelAndHost, OpeningTheEditorTellsTheHostNothing)
{
    OpenEditor open (processor);
    deliverPendingMessages(); // the panel hands each knob's value back to its operation

    EXPECT_EQ (host.heard, 0);
}

TEST_F (PanelAndHost, EachKnobChangeAndEachFootswitchClickTellsTheHostOnceOnTheMessageThread)
{
    OpenEditor open (processor);
    PanelParts parts (open.editor());
    deliverPendingMessages();

    // Changes that are not drags: the mouse wheel, a double click, the keyboard.
    auto expected = 0;
    for (auto* slider : parts.sliders)
    {
        slider->setValue (0.25, juce::sendNotificationSync);
        EXPECT_EQ (host.heard, ++expected);
    }

    parts.footswitch.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (host.heard, ++expected);

    // The same value again is no change.
    parts.sliders[0]->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (host.heard, expected);
    EXPECT_EQ (host.heardOffTheMessageThread, 0);
}

TEST_F (PanelAndHost, ALongDragTellsTheHostAtItsStartAndAtItsEndOnly)
{
    OpenEditor open (processor);
    PanelParts parts (open.editor());
    deliverPendingMessages();

    drag (*parts.sliders[0], 120.0f, 200);

    EXPECT_GT (processor.drive.load(), 0.3f) << "the drag did not turn the knob";
    EXPECT_EQ (host.heard, 2);

    // A drag that moves the knob once only tells the host once.
    drag (*parts.sliders[1], 1.0f, 1);
    EXPECT_EQ (host.heard, 3);
}

TEST_F (PanelAndHost, NothingReachesTheHostFromTheAudioThread)
{
    OpenEditor open (processor);
    PanelParts parts (open.editor());
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> playing { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (playing)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });

    for (int turn = 0; turn < 50; ++turn)
    {
        parts.sliders[(size_t) turn % 3]->setValue (turn / 50.0, juce::sendNotificationSync);
        deliverPendingMessages();
    }

    playing = false;
    audio.join();
    processor.releaseResources();

    EXPECT_GT (host.heard, 0);
    EXPECT_EQ (host.heardOffTheMessageThread, 0);
}
