// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppGUI.h"

#include "PluginProcessor.h"

#include <string>
#include <utility>

struct AppGUI::Knob
{
    juce::Slider& slider;
    juce::Label& label;
    KnobImage& image;
    std::atomic<float>& control;
    void (TarvikAudioProcessor::*apply) (float);
};

namespace
{
/** Where a knob and its readout sit, as fractions of the panel's width and height. */
struct KnobPlacement
{
    double labelCentreX, labelY;
    double sliderAnchorX, sliderOffset, sliderY;   // the slider's left edge: anchor - offset * knob size
};

// Drive, tone, level. The drive knob sits further right of its anchor than the other two.
constexpr KnobPlacement placements[] {
    { 0.26, 0.245, 0.22, 0.3, 0.09 },
    { 0.49, 0.29, 0.49, 0.5, 0.14 },
    { 0.735, 0.245, 0.735, 0.5, 0.09 },
};

const juce::Colour linkColour { 0xff526d82 };
} // namespace

std::array<AppGUI::Knob, 3> AppGUI::knobs()
{
    auto& p = processorRef;
    return { { { driveSlider, driveLabel, driveKnob, p.drive, &TarvikAudioProcessor::setDrive },
               { toneSlider, toneLabel, toneKnob, p.tone, &TarvikAudioProcessor::setTone },
               { levelSlider, levelLabel, levelKnob, p.level, &TarvikAudioProcessor::setLevel } } };
}

AppGUI::AppGUI (TarvikAudioProcessor& p)
    : processorRef (p)
{
    footswitch.setButtonText ("ON / OFF");
    footswitch.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    footswitch.addListener (this);

    for (auto& knob : knobs())
    {
        const auto value = knob.control.load();

        knob.slider.setLookAndFeel (&knob.image);
        knob.image.updateImage (value);
        knob.image.minimum = 0.0f;
        knob.image.maximum = 1.0f;
        knob.slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.slider.setRange (0.0, 1.0, 0.0);

        // Asynchronous, and before the listener is added: once the panel is up, the handler
        // hands each non-zero value back to its control operation, so stage settings and
        // panel agree.
        knob.slider.setValue (value, juce::sendNotificationAsync);
        knob.slider.addListener (this);
        knob.slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);

        knob.label.setText (knobReadout (knob.slider.getValue()), juce::dontSendNotification);
        knob.label.setJustificationType (juce::Justification::horizontallyCentred);
    }

    websiteLink.setButtonText (websiteText);
    websiteLink.setURL (websiteUrl);
    websiteLink.setFont (juce::Font ("Arial", 16.0f, juce::Font::bold), false, juce::Justification::centred);
    // The link has no look-and-feel of its own, so this colours the framework's default one.
    websiteLink.getLookAndFeel().setColour (juce::HyperlinkButton::textColourId, linkColour);
    websiteLink.addListener (this);

    pedalFace.currentImage = p.effectOn.load() ? pedalFace.onImage : pedalFace.offImage;

    for (auto* child : std::initializer_list<juce::Component*> {
             &background, &pedalFace, &driveSlider, &driveLabel, &toneSlider, &toneLabel,
             &levelSlider, &levelLabel, &footswitch, &websiteLink })
        addAndMakeVisible (child);
}

AppGUI::~AppGUI() = default;

void AppGUI::paint (juce::Graphics&) {}

void AppGUI::resized()
{
    const auto width = (double) getWidth();
    const auto height = (double) getHeight();
    const auto knobSize = (float) (0.19 * width);
    const auto labelWidth = (float) (0.25 * width);

    background.setBounds (0, 0, getWidth(), getHeight());
    pedalFace.setBounds (0, 0, getWidth(), getHeight());

    auto placement = std::begin (placements);
    for (auto& knob : knobs())
    {
        const auto& at = *placement++;

        knob.label.setFont (juce::Font ((float) (0.03 * height)));
        knob.label.setBounds ((int) (at.labelCentreX * width - 0.5 * labelWidth), (int) (at.labelY * height),
                              (int) labelWidth, (int) (0.25 * labelWidth));
        knob.slider.setBounds ((int) (at.sliderAnchorX * width - at.sliderOffset * knobSize), (int) (at.sliderY * height),
                               (int) knobSize, (int) knobSize);
    }

    footswitch.setBounds ((int) (0.145 * width), (int) (0.58 * height), (int) (0.71 * width), (int) (0.28 * height));

    websiteLink.setBounds ((int) (0.5 * width - 0.25 * width), (int) (0.95 * height), (int) (0.5 * width), (int) (0.05 * height));
    websiteLink.setFont (juce::Font ("Arial", (float) (0.025 * height), juce::Font::bold), false, juce::Justification::centred);
}

void AppGUI::sliderValueChanged (juce::Slider* slider)
{
    for (auto& knob : knobs())
    {
        if (slider != &knob.slider)
            continue;

        const auto value = (float) knob.slider.getValue();
        // The panel's own echo of the value it opened with changes nothing the host keeps.
        const auto changed = knob.control.load() != value;
        (processorRef.*knob.apply) (value);
        knob.image.updateImage (value);
        knob.label.setText (knobReadout (knob.slider.getValue()), juce::dontSendNotification);

        if (changed)
            playerChangedState();
        return;
    }
}

void AppGUI::sliderDragStarted (juce::Slider*)
{
    dragging = true;
    hostToldDuringDrag = false;
    changedSinceHostTold = false;
}

void AppGUI::sliderDragEnded (juce::Slider*)
{
    dragging = false;

    if (std::exchange (changedSinceHostTold, false))
        tellHost();
}

void AppGUI::playerChangedState()
{
    if (dragging && hostToldDuringDrag)
    {
        changedSinceHostTold = true;
        return;
    }

    hostToldDuringDrag = dragging;
    tellHost();
}

void AppGUI::tellHost()
{
    // The framework's channel for state that is not a parameter: a VST3 host gets setDirty, an
    // LV2 host state:StateChanged on the control output.
    processorRef.updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
}

void AppGUI::buttonClicked (juce::Button* button)
{
    // The link opens its URL by itself.
    if (button != &footswitch)
        return;

    const auto on = ! processorRef.effectOn.load();
    processorRef.effectOn.store (on);
    pedalFace.currentImage = on ? pedalFace.onImage : pedalFace.offImage;
    repaint();
    playerChangedState();
}

juce::String AppGUI::knobReadout (double value)
{
    // std::to_string's six fixed decimals, cut after the first: the readout truncates.
    const auto text = std::to_string (value * 11.0);
    const auto point = text.find ('.');

    if (point == std::string::npos)
        return text;

    return text.substr (0, std::min (point + 2, text.size()));
}
