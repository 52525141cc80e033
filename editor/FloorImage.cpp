// SPDX-License-Identifier: GPL-3.0-or-later
#include "FloorImage.h"

#include "BinaryData.h"

FloorImage::FloorImage()
{
    image = juce::ImageCache::getFromMemory (Tarvik_1_0_0_BinaryData::temp_binary_data_303,
                                             Tarvik_1_0_0_BinaryData::temp_binary_data_303Size);
}

FloorImage::~FloorImage() = default;

void FloorImage::paint (juce::Graphics& g)
{
    if (image.isNull())
        return;

    // The bounds within the parent: the panel places the background at its origin, where
    // they equal the local bounds.
    g.drawImage (image, getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void FloorImage::resized() {}
