// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** A rotary slider's look-and-feel that draws one of 301 pre-rendered knob frames.

    It does not follow the slider by itself: whoever listens to the slider calls updateImage
    with the new value, and every later paint draws the frame chosen there. The component base
    is never shown; only the look-and-feel side is used. Message thread only. */
class KnobImage : public juce::LookAndFeel_V3,
                  public juce::Component
{
public:
    static constexpr int numFrames = 301;

    KnobImage();
    ~KnobImage() override;

    /** Chooses the frame for a value between minimum and maximum; values outside the range
        show the first or last frame, NaN the first. */
    void updateImage (float value);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    float span = 1.0f;      // maximum - minimum, as of the last updateImage
    float minimum = 0.0f;   // the value that shows frame 0; takes effect at the next updateImage
    float maximum = 1.0f;
    float frameCount = (float) numFrames;

    juce::Image currentFrame;   // null until the first updateImage: the slider then paints nothing
    std::array<juce::Image, numFrames> frames;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobImage)
};
