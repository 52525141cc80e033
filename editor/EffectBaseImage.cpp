// SPDX-License-Identifier: GPL-3.0-or-later
#include "EffectBaseImage.h"

#include "BinaryData.h"

EffectBaseImage::EffectBaseImage()
{
    using namespace Tarvik_1_0_0_BinaryData;
    // The on face is resource 302, the off face resource 301. Through the image cache, panels
    // built from the same data can share one decoded picture. The panel replaces the starting on
    // face with the one that matches the effect state.
    onImage = juce::ImageCache::getFromMemory (temp_binary_data_302, temp_binary_data_302Size);
    offImage = juce::ImageCache::getFromMemory (temp_binary_data_301, temp_binary_data_301Size);
    currentImage = onImage;
}

EffectBaseImage::~EffectBaseImage() = default;

juce::Rectangle<int> EffectBaseImage::pedalRectangle (int width, int height) const
{
    // The mixed precisions are deliberate: they fix which pixel each edge truncates to.
    const auto margin = 1.0f - sizeFactor;
    // x takes half the margin, centring horizontally; y takes 0.6 of it, so the pedal sits a
    // little below centre. Width and height stay at nine tenths whatever the factor.
    const auto x = (int) (0.5 * (double) ((float) width * margin));
    const auto y = (int) (height * 0.6 * (double) margin);
    const auto w = (int) (width * 0.9);
    const auto h = (int) (height * 0.9);
    return { x, y, w, h };
}

void EffectBaseImage::paint (juce::Graphics& g)
{
    // A picture that did not decode draws nothing.
    if (currentImage.isNull())
        return;

    // Centred in the rectangle, keeping the picture's proportions.
    g.drawImage (currentImage, pedalRectangle (getWidth(), getHeight()).toFloat(),
                 juce::RectanglePlacement::centred, false);
}

void EffectBaseImage::resized() {}
