// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AppGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class TarvikAudioProcessor;

/** The editor: holds the control panel over its whole area and decides the window's geometry,
    an initial size from the primary display, resize limits and a fixed aspect ratio. */
class TarvikProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TarvikProcessorEditor (TarvikAudioProcessor&);
    ~TarvikProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int minimumWidth = 200, minimumHeight = 314;
    static constexpr int maximumWidth = 1200, maximumHeight = 1885;

    /** The size a new editor opens at, for the height of the primary display's user area
        (none: no primary display). Grows with the display, never below 245 x 385, and is not
        limited to the resize range. */
    static juce::Point<int> initialSizeFor (std::optional<int> userAreaHeight);

private:
    /** The initial width and height before truncation. */
    static juce::Point<float> panelSizeFor (std::optional<int> userAreaHeight);

    static constexpr float defaultWidth = 245.0f, defaultHeight = 385.0f;
    static constexpr double aspectRatio = (double) (245.0f / 385.0f);

    /** For a host that sizes the window itself and hands the editor whatever room the window
        has (an LV2 host: Ardour widens its plug-in window when the preset box shows a longer
        name), the largest size at the aspect ratio that fits in that room, rather than one that
        grows past its bottom edge; the size the editor had when the room only grew. */
    struct FitInRoom : juce::ComponentBoundsConstrainer
    {
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight) override;
    };

    [[maybe_unused]] TarvikAudioProcessor& processorRef;
    FitInRoom roomConstrainer;
    // Before the panel, whose images then find every picture decoded: on all cores at once
    // rather than one by one on this thread.
    [[maybe_unused]] int picturesDecoded;
    AppGUI panel;
    float panelWidth = defaultWidth;
    float panelHeight = defaultHeight;
    double panelAspectRatio = aspectRatio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikProcessorEditor)
};
