// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace tarvik::render
{
/** Summaries of a signal fed to them block by block, for the plot. Channels are averaged. */

/** The lowest and highest sample in each of a fixed number of equal stretches of the signal. */
class WaveformEnvelope
{
public:
    WaveformEnvelope (juce::int64 totalSamples, int columns);

    void add (const juce::AudioBuffer<float>&);

    const std::vector<juce::Range<float>>& getColumns() const noexcept { return columns; }

private:
    juce::int64 total, position = 0;
    std::vector<juce::Range<float>> columns;
    std::vector<bool> touched;
};

/** The long-term average spectrum: Hann-windowed frames, half overlapping, power-averaged. */
class SpectrumAverage
{
public:
    explicit SpectrumAverage (int fftOrder = 13);

    void add (const juce::AudioBuffer<float>&);

    /** Level per bin from 0 Hz to half the sample rate, in dB relative to the peak of a
        full-scale sine (a sine of amplitude A reads 20·log10(A) at its bin). */
    std::vector<float> getDecibels() const;

    /** The frequency of a bin, in hertz. */
    double binFrequency (int bin, double sampleRate) const noexcept { return bin * sampleRate / (double) size; }

private:
    /** Adds the power spectrum of the pending samples (zero-padded to a frame). */
    void accumulateFrame (std::vector<double>& power) const;

    int size;
    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    std::vector<float> pending;
    std::vector<double> powerSum;
    int frames = 0;
};
} // namespace tarvik::render
