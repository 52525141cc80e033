// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EffectBaseImage.h"
#include "FloorImage.h"
#include "KnobImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TarvikAudioProcessor;

/** The control panel: the pedal picture with three knobs and their readouts, the footswitch
    and the website link, laid out as fractions of the panel's size.

    It reads the processor's controls once, when it is built, and afterwards only writes them
    through the control operations: it does not follow a state restore. Message thread only. */
class AppGUI : public juce::Component,
               public juce::Slider::Listener,
               public juce::Button::Listener
{
public:
    explicit AppGUI (TarvikAudioProcessor&);
    ~AppGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    /** A knob value on the pedal's 0 to 11 scale with one decimal, truncated: 0.5 reads "5.5". */
    static juce::String knobReadout (double value);

private:
    struct Knob;
    std::array<Knob, 3> knobs();

    /** A knob or the switch changed the pedal's state: the host hears of it (so that it can
        mark the project modified) at once, but during a drag only at its start and, if the knob
        moved on, at its end. */
    void playerChangedState();
    void tellHost();

    // Message thread only.
    bool dragging = false;
    bool hostToldDuringDrag = false;
    bool changedSinceHostTold = false;

    TarvikAudioProcessor& processorRef;

    // Members are destroyed in reverse: each knob image outlives the slider that draws with it.
    FloorImage background;
    KnobImage driveKnob, toneKnob, levelKnob;
    juce::Slider driveSlider;
    juce::Label driveLabel;
    juce::Slider toneSlider;
    juce::Label toneLabel;
    juce::Slider levelSlider;
    juce::Label levelLabel;
    juce::ImageButton footswitch { juce::String() };   // no images: a transparent click area
    juce::HyperlinkButton websiteLink;
    juce::String websiteText { "www.quillfen.com" };
    juce::URL websiteUrl { "https://www.quillfen.com" };
    EffectBaseImage pedalFace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppGUI)
};
