#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvik::render
{
/** The plug-in's editor as it opens on a processor restored from this state chunk. It is the
    editor of the plug-in code this tool is built with, drawn without a display. */
juce::Image snapshotEditor (const juce::MemoryBlock& chunk);
} // namespace tarvik::render
