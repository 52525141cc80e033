// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AppGUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <array>
#include <ostream>
#include <memory>

namespace juce
{
// Readable failure messages for bounds and points.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
inline void PrintTo (const Point<int>& p, std::ostream* os) { *os << p.toString(); }
} // namespace juce

namespace tarvik::test
{
/** An editor opened the way a host opens one, closed the way the framework closes it. */
class OpenEditor
{
public:
    explicit OpenEditor (TarvikAudioProcessor&);
    ~OpenEditor();

    juce::AudioProcessorEditor& editor() { return *ownedEditor; }

private:
    TarvikAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> ownedEditor;
};

/** The panel's parts, found the way a user meets them: as the panel's children, bottom to top,
    and each knob image as its slider's look-and-feel. Throws if the structure differs. */
struct PanelParts
{
    explicit PanelParts (juce::AudioProcessorEditor&);

    AppGUI& panel;
    FloorImage& background;
    EffectBaseImage& pedalFace;
    std::array<juce::Slider*, 3> sliders;   // drive, tone, level
    std::array<juce::Label*, 3> labels;
    std::array<KnobImage*, 3> knobs;
    juce::ImageButton& footswitch;
    juce::HyperlinkButton& websiteLink;

    /** Index of the frame a knob shows, or -1 if none of its frames. */
    int shownFrame (int knob) const;
};

/** Runs the message loop until every message posted before the call has been delivered. */
void deliverPendingMessages();

/** A mouse press and release at a point of a component, delivered to whatever is hit there. */
void clickAt (juce::Component& root, juce::Point<int> where);
} // namespace tarvik::test
