// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>

namespace tarvik::bench
{
/** Prints as the console reporter does and keeps each benchmark's fastest repetition and
    median for the report. */
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;

    /** The fastest repetition or the median of "name/arg:value/...", or nullptr if it did not run. */
    const Run* fastest (const std::string& nameWithArgs) const;
    const Run* median (const std::string& nameWithArgs) const;

private:
    std::map<std::string, Run> fastestRuns, medians;
};

/** A figure measured several times: how many, the least, the median and the most. */
struct Spread
{
    int count = 0;
    double least = -1.0, median = -1.0, most = -1.0;
};

/** Figures from fresh processes, one measurement each, in ms. */
struct FreshProcessFigures
{
    Spread editorFirstOpenMs, editorOpenAfterRetentionMs, inflateYardstickMs, inflateReusedMs, pluginLoadMs;
    Spread vst3EditorFirstOpenMs, editorOneThreadOpenMs;
};

/** Bytes of each shipped binary, as built. */
struct BinarySizes
{
    double vst3 = -1.0, lv2 = -1.0, standalone = -1.0;
};

/** The processBlock grid with the yardstick, then every figure against its goal. The goal
    rows, as Markdown table rows, are also written to goalRows (for the combined table). */
void printReport (const CollectingReporter&, const FreshProcessFigures&, const BinarySizes&, float yardstickDifference,
                  std::ostream& out, std::ostream& goalRows);
} // namespace tarvik::bench
