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

    if (p.wrapperType == juce::AudioProcessor::wrapperType_LV2)
    {
        roomConstrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
        roomConstrainer.setFixedAspectRatio (panelAspectRatio);
        setConstrainer (&roomConstrainer);
    }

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

void TarvikProcessorEditor::FitInRoom::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                    const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                                    bool stretchingBottom, bool stretchingRight)
{
    const auto room = bounds;
    ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom, stretchingRight);

    if (room.isEmpty())
        return;

    // The framework centres a size it changed on the old bounds; in a room it stays inside.
    if (bounds.getWidth() <= room.getWidth() && bounds.getHeight() <= room.getHeight())
    {
        bounds = bounds.constrainedWithin (room);
        return;
    }

    // Full width if that is not too tall, else full height; never below the minimum size.
    const auto ratio = getFixedAspectRatio();
    auto width = room.getWidth();
    auto height = juce::roundToInt (width / ratio);

    if (height > room.getHeight())
    {
        height = room.getHeight();
        width = juce::roundToInt (height * ratio);
    }

    // A size within a pixel of the one before is the one before: rounding must not redraw it.
    if (previous.getWidth() <= room.getWidth() && previous.getHeight() <= room.getHeight()
        && std::abs (previous.getWidth() - width) <= 1 && std::abs (previous.getHeight() - height) <= 1)
    {
        width = previous.getWidth();
        height = previous.getHeight();
    }

    bounds = room.withSize (juce::jmax (width, getMinimumWidth()), juce::jmax (height, getMinimumHeight()));
}
