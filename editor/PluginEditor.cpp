// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginEditor.h"
#include "ImageCacheFill.h"
#include "PluginProcessor.h"

namespace
{
std::optional<int> primaryUserAreaHeight()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getHeight();

    return std::nullopt;
}
} // namespace

TarvikProcessorEditor::TarvikProcessorEditor (TarvikAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p),
      picturesDecoded (tarvik::imagecache::fillWithEmbeddedPictures()),
      panel (p)
{
    const auto size = panelSizeFor (primaryUserAreaHeight());
    panelWidth = size.x;
    panelHeight = size.y;

    addAndMakeVisible (panel);

    // The two heights are the widths divided by the aspect ratio, truncated.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (panelAspectRatio);

    setSize ((int) panelWidth, (int) panelHeight);
}

TarvikProcessorEditor::~TarvikProcessorEditor() = default;

juce::Point<int> TarvikProcessorEditor::initialSizeFor (std::optional<int> userAreaHeight)
{
    const auto size = panelSizeFor (userAreaHeight);
    return { (int) size.x, (int) size.y };
}

juce::Point<float> TarvikProcessorEditor::panelSizeFor (std::optional<int> userAreaHeight)
{
    auto width = defaultWidth;
    auto height = defaultHeight;

    if (userAreaHeight.has_value())
    {
        // About two thirds of the usable height, once that is more than the default.
        const auto candidate = (float) ((double) (float) *userAreaHeight * 0.65);

        if (candidate > height)
        {
            width = (float) ((double) candidate * aspectRatio);
            height = candidate;
        }
    }

    return { width, height };
}

void TarvikProcessorEditor::paint (juce::Graphics&) {}

void TarvikProcessorEditor::resized()
{
    panel.setBounds (0, 0, getWidth(), getHeight());
}
