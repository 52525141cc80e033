// SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include <cstdio>

namespace tarvik::render
{
namespace
{
constexpr double longRenderSeconds = 10.0;
constexpr int barWidth = 40;
} // namespace

// A non-positive total disables the bar, which also keeps update from dividing by zero.
ProgressBar::ProgressBar (juce::int64 totalSamples, double sampleRate, bool enabledIn)
    : total (totalSamples), rate (sampleRate), enabled (enabledIn && totalSamples > 0)
{
}

ProgressBar::~ProgressBar()
{
    // The closing newline is written only after something was drawn, so the next output starts on
    // a fresh line.
    if (enabled && lastPercent >= 0)
        std::fputc ('\n', stderr);
}

bool ProgressBar::isWanted (juce::int64 totalSamples, double sampleRate, bool quiet)
{
    // At 48000 Hz, for example, a bar is wanted from 480000 samples on.
    return ! quiet && (double) totalSamples >= longRenderSeconds * sampleRate;
}

juce::String ProgressBar::format (juce::int64 samplesDone, juce::int64 totalSamples, double sampleRate)
{
    const auto fraction = totalSamples > 0 ? juce::jlimit (0.0, 1.0, (double) samplesDone / (double) totalSamples) : 1.0;
    // Truncates: a fraction of 0.63 fills 25 of the 40 cells.
    const auto filled = (int) (fraction * barWidth);

    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled) + "] "
           + juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) + " %  "
           + juce::String ((double) samplesDone / sampleRate, 1) + " of "
           + juce::String ((double) totalSamples / sampleRate, 1) + " s";
}

void ProgressBar::update (juce::int64 samplesDone)
{
    if (! enabled)
        return;

    // Integer division, so 999 of 1000 samples shows 99; the bar is redrawn only when the whole
    // percent changes, at most 101 times.
    const auto percent = (int) (100 * samplesDone / total);

    if (percent == lastPercent)
        return;

    lastPercent = percent;
    std::fprintf (stderr, "\r%s", format (samplesDone, total, rate).toRawUTF8());
    std::fflush (stderr);
}
} // namespace tarvik::render
