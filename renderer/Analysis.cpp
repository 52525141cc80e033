// SPDX-License-Identifier: GPL-3.0-or-later
#include "Analysis.h"

#include <cmath>
#include <limits>

namespace tarvik::render
{
namespace
{
/** One sample of the channels' average. */
float mixedSample (const juce::AudioBuffer<float>& buffer, int index) noexcept
{
    float sum = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        sum += buffer.getSample (c, index);

    // With no channels the average is 0 rather than a division by zero.
    return buffer.getNumChannels() > 0 ? sum / (float) buffer.getNumChannels() : 0.0f;
}
} // namespace

// The total is clamped to at least 1, so a zero-length signal cannot make `add` divide by zero.
WaveformEnvelope::WaveformEnvelope (juce::int64 totalSamples, int numColumns)
    : total (juce::jmax ((juce::int64) 1, totalSamples)), columns ((size_t) numColumns), touched ((size_t) numColumns)
{
}

void WaveformEnvelope::add (const juce::AudioBuffer<float>& buffer)
{
    const auto numColumns = (juce::int64) columns.size();

    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        // Maps the running position to a column, for example 250 of 1000 samples in 10 columns
        // lands in column 2; positions past the declared total, such as 1200, would give 12 and
        // are held in the last column, 9.
        const auto column = (size_t) juce::jmin (numColumns - 1, position * numColumns / total);
        const auto sample = mixedSample (buffer, i);

        // A column's first sample starts a range of its own; a union with the default empty range
        // would also take in zero.
        columns[column] = touched[column] ? columns[column].getUnionWith (sample) : juce::Range<float> (sample, sample);
        touched[column] = true;
    }
}

SpectrumAverage::SpectrumAverage (int fftOrder)
    : size (1 << fftOrder),
      fft (fftOrder),
      window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false),
      powerSum ((size_t) size / 2 + 1)
{
    pending.reserve ((size_t) size);
}

void SpectrumAverage::add (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        pending.push_back (mixedSample (buffer, i));

        if ((int) pending.size() == size)
        {
            accumulateFrame (powerSum);
            ++frames;
            // Keeps the second half as the start of the next frame, so with order 13 each frame
            // after the first takes 4096 new samples.
            pending.erase (pending.begin(), pending.begin() + size / 2);
        }
    }
}

void SpectrumAverage::accumulateFrame (std::vector<double>& power) const
{
    // Twice the frame size because the frequency-only transform works in place over 2·size floats;
    // the zeros also pad a short pending block.
    std::vector<float> frame ((size_t) size * 2, 0.0f);
    std::copy (pending.begin(), pending.end(), frame.begin());
    window.multiplyWithWindowingTable (frame.data(), (size_t) size);
    fft.performFrequencyOnlyForwardTransform (frame.data(), true);

    for (size_t bin = 0; bin < power.size(); ++bin)
        power[bin] += (double) frame[bin] * (double) frame[bin];
}

std::vector<float> SpectrumAverage::getDecibels() const
{
    // Works on copies so that reading the spectrum does not disturb the running sums.
    auto power = powerSum;
    auto count = frames;

    // A signal shorter than one frame still gets a spectrum: its one zero-padded frame.
    if (count == 0 && ! pending.empty())
    {
        accumulateFrame (power);
        count = 1;
    }

    // A Hann window passes half of a sine's amplitude; a bin holds half of the sine's energy.
    const auto fullScale = 0.5 * 0.5 * size;
    std::vector<float> decibels (power.size());

    for (size_t bin = 0; bin < power.size(); ++bin)
    {
        // With order 13 `fullScale` is 0.25·8192 = 2048, so a bin whose average magnitude is 2048
        // reads 0 dB; zero power, or no frames at all, is floored at -200 dB.
        const auto magnitude = count > 0 ? std::sqrt (power[bin] / count) / fullScale : 0.0;
        decibels[bin] = (float) juce::Decibels::gainToDecibels (magnitude, -200.0);
    }

    return decibels;
}
} // namespace tarvik::render
