// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Analysis.h"
#include "TransferCurve.h"

#include <juce_graphics/juce_graphics.h>

namespace tarvik::render
{
/** Everything one plot shows. */
struct PlotData
{
    juce::String title, subtitle;
    double sampleRate = 48000.0;
    double seconds = 0.0;
    std::vector<juce::Range<float>> inputWave, outputWave;
    std::vector<float> inputSpectrum, outputSpectrum;   // dB per bin, 0 Hz to Nyquist
    TransferCurve curve;                               // at the bias the render ended with
    TransferCurve warmCurve;                           // once the warm-up is complete
};

/** Draws input and output waveforms, their average spectra and the static transfer curve. */
juce::Image drawPlot (const PlotData&, int width = 1600, int height = 1000);

/** One row per render: its output waveform and its static transfer curve, titled with the
    render's title (the waveform columns and curves of each PlotData; spectra are not drawn). */
juce::Image drawPresetSheet (const juce::String& title, const std::vector<PlotData>& rows, int width = 1600, int rowHeight = 200);

/** The image as PNG bytes; empty if it cannot be encoded. */
juce::MemoryBlock encodePng (const juce::Image&);
} // namespace tarvik::render
