// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::render
{
/** A one-line progress bar on stderr, redrawn in place; silent unless enabled. */
class ProgressBar
{
public:
    ProgressBar (juce::int64 totalSamples, double sampleRate, bool enabled);
    ~ProgressBar();

    void update (juce::int64 samplesDone);

    /** Only long renders get a bar; short ones finish before one would help. `quiet` is also set
        when standard output or standard error is not a terminal. */
    static bool isWanted (juce::int64 totalSamples, double sampleRate, bool quiet);

    /** The bar's text for a fraction done, without the carriage return. */
    static juce::String format (juce::int64 samplesDone, juce::int64 totalSamples, double sampleRate);

private:
    juce::int64 total;
    double rate;
    bool enabled;
    int lastPercent = -1;
};
} // namespace tarvik::render
