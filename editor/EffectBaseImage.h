// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pedal face: one of two pictures of the pedal (indicator lamp lit or dark), fitted with
    its proportions into most of the component and set slightly below the centre. */
class EffectBaseImage : public juce::Component
{
public:
    EffectBaseImage();
    ~EffectBaseImage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The area the picture is fitted into, relative to a component of the given size:
        90 % of each side, the horizontal margin split evenly, 60 % of the vertical one above. */
    juce::Rectangle<int> pedalRectangle (int width, int height) const;

    const float sizeFactor = 0.9f;
    juce::Image onImage;        // lamp lit: shown while the effect is on
    juce::Image offImage;       // lamp dark
    juce::Image currentImage;   // what paint draws; whoever switches the effect assigns it and repaints

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectBaseImage)
};
