// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The background: a texture stretched over the whole component, proportions not kept. */
class FloorImage : public juce::Component
{
public:
    FloorImage();
    ~FloorImage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Image image;   // null if the resource did not decode: nothing is drawn

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloorImage)
};
