// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include "Benchmarks.h"

#include <cstdio>
#include <utility>

namespace tarvik::bench
{
namespace
{
// Decoded size of every picture once: 301 knob frames of 253 x 253, two pedal faces of
// 556 x 955 and the 581 x 777 background, four bytes a pixel.
constexpr double picturesOnceBytes = (301.0 * 253 * 253 + 2.0 * 556 * 955 + 581.0 * 777) * 4.0;

std::string format (const char* pattern, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), pattern, value);
    return text;
}

// Builds the key ReportRuns stores a run under (function name, a slash, then the args), so the two
// must spell the args alike; audioName ("X", 48000, 512, 2) gives
// "X/rate:48000/block:512/channels:2".
std::string audioName (const char* name, int rate, int block, int channels)
{
    return std::string (name) + "/rate:" + std::to_string (rate) + "/block:" + std::to_string (block)
           + "/channels:" + std::to_string (channels);
}

// The counter is taken in seconds per sample per channel and scaled by 1e9 to ns. A missing run or
// counter gives -1, the "not measured" value that the grid and the goal rows test for.
double nsPerSample (const CollectingReporter::Run* run)
{
    if (run != nullptr)
        if (auto found = run->counters.find ("per_sample_per_channel"); found != run->counters.end())
            return found->second.value * 1e9;
    return -1.0;
}

/** ns per sample per channel, from the processor's or the yardstick's fastest repetition. */
double nsPerSample (const CollectingReporter& results, const char* name, int rate, int block, int channels)
{
    return nsPerSample (results.fastest (audioName (name, rate, block, channels)));
}

// As above, but from the median aggregate; used only for the ratio shown beside the goal row.
double medianNsPerSample (const CollectingReporter& results, const char* name, int rate, int block, int channels)
{
    return nsPerSample (results.median (audioName (name, rate, block, channels)));
}

// Adjusted real time comes in the run's own time unit; dividing by that unit's multiplier gives
// seconds, and times 1e3 gives ms. A run of 2500 in microseconds gives 2500 / 1e6 * 1e3 = 2.5 ms.
double realMilliseconds (const CollectingReporter& results, const char* name)
{
    if (auto* run = results.fastest (name))
        return run->GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run->time_unit) * 1e3;
    return -1.0;
}

// The raw value of a named counter on the fastest repetition, or -1 if the run or counter is
// absent.
double counter (const CollectingReporter& results, const char* name, const char* counterName)
{
    if (auto* run = results.fastest (name))
        if (auto found = run->counters.find (counterName); found != run->counters.end())
            return found->second.value;
    return -1.0;
}

// Spread {5, 12.0, 14.2, 19.8} reads "12.0 ms (median 14.2, slowest 19.8; 5 processes)".
std::string spreadMs (const Spread& spread)
{
    return format ("%.1f ms", spread.least) + " (median " + format ("%.1f", spread.median) + ", slowest "
           + format ("%.1f", spread.most) + "; " + std::to_string (spread.count) + " processes)";
}

struct GoalRow
{
    std::string figure, measured, goal;
    // A negative value means the figure was not measured.
    double value, limit;   // value / limit <= 1 meets the goal
};

std::string markdown (const GoalRow& row)
{
    const auto ratio = row.value >= 0.0 ? format ("%.2f", row.value / row.limit) : std::string ("n/a");
    const auto verdict = row.value < 0.0 ? "" : (row.value <= row.limit ? " (met)" : " (not met)");
    return "| " + row.figure + " | " + row.measured + " | " + row.goal + " | " + ratio + verdict + " |\n";
}
} // namespace

// Keeps only aggregate rows that ran without error: those named "min" become the fastest
// repetition, those named "median" the median. A later report for the same key replaces the
// earlier one.
void CollectingReporter::ReportRuns (const std::vector<Run>& runs)
{
    for (const auto& run : runs)
    {
        if (run.run_type != Run::RT_Aggregate || run.error_occurred)
            continue;

        // The key gets a slash and the args only when the benchmark has args, so a benchmark
        // without them is found by its bare function name.
        const auto name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        if (run.aggregate_name == "min")
            fastestRuns[name] = run;
        else if (run.aggregate_name == "median")
            medians[name] = run;
    }

    // Every run, skipped ones included, still goes to the console reporter, so the console output
    // is as it would be without collecting.
    ConsoleReporter::ReportRuns (runs);
}

namespace
{
// The pointer points into the reporter's map and stays usable as long as the reporter does.
const CollectingReporter::Run* find (const std::map<std::string, CollectingReporter::Run>& runs, const std::string& name)
{
    const auto found = runs.find (name);
    return found != runs.end() ? &found->second : nullptr;
}
} // namespace

const CollectingReporter::Run* CollectingReporter::fastest (const std::string& nameWithArgs) const
{
    return find (fastestRuns, nameWithArgs);
}

const CollectingReporter::Run* CollectingReporter::median (const std::string& nameWithArgs) const
{
    return find (medians, nameWithArgs);
}

void printReport (const CollectingReporter& results, const FreshProcessFigures& fresh, const BinarySizes& sizes,
                  float yardstickDifference,
                  std::ostream& out, std::ostream& goalRows)
{
    out << "\nprocessBlock and the yardstick, ns per sample per channel (fastest repetition; CPU time)\n\n"
        << "| rate | block | channels | processBlock | yardstick | processBlock / yardstick |\n"
        << "|---|---|---|---|---|---|\n";

    // Rates, block sizes and mono/stereo are crossed; a combination where either side lacks a
    // figure is left out, so the grid shows only pairs measured on both sides.
    for (const auto rate : audioRates)
        for (const auto block : audioBlockSizes)
            for (const auto channels : { 1, 2 })
            {
                const auto tarvik = nsPerSample (results, processBlockName, rate, block, channels);
                const auto yardstick = nsPerSample (results, yardstickName, rate, block, channels);
                if (tarvik < 0.0 || yardstick < 0.0)
                    continue;
                out << "| " << rate << " | " << block << " | " << (channels == 1 ? "mono" : "stereo") << " | "
                    << format ("%.2f", tarvik) << " | " << format ("%.2f", yardstick) << " | "
                    << format ("%.2f", tarvik / yardstick) << " |\n";
            }

    out << "\nYardstick against processBlock on the same signal: largest difference "
        << format ("%g", yardstickDifference) << " (the same arithmetic, sample for sample)\n";

    std::vector<GoalRow> rows;

    // The goal row uses the fastest repetitions; it is added only when both are positive. With
    // 2.40 ns against 2.00 ns the ratio is 1.20, within 1.25.
    const auto tarvik = nsPerSample (results, processBlockName, goalRate, goalBlockSize, goalChannels);
    const auto yardstick = nsPerSample (results, yardstickName, goalRate, goalBlockSize, goalChannels);
    // Shown alongside only; the verdict rests on the fastest repetitions.
    const auto medianRatio = medianNsPerSample (results, processBlockName, goalRate, goalBlockSize, goalChannels)
                             / medianNsPerSample (results, yardstickName, goalRate, goalBlockSize, goalChannels);
    if (tarvik > 0.0 && yardstick > 0.0)
        rows.push_back ({ "processBlock / yardstick, 48 kHz, 512, stereo (time)",
                          format ("%.2f", tarvik / yardstick) + " (" + format ("%.2f", tarvik) + " / "
                              + format ("%.2f", yardstick) + " ns; medians " + format ("%.2f", medianRatio) + ")",
                          "<= 1.25", tarvik / yardstick, 1.25 });

    // Decoding compressed pictures costs at least their inflate, into memory that is then kept
    // (as the editor keeps its pictures). On one core the editor adds the framework's decoding
    // on top of it; on all cores the open should take no longer than that inflate on one. Both
    // sides are medians over fresh processes, so measured / goal is each open's ratio to the
    // inflate. The inflate into reused memory is shown alongside.
    const auto inflate = fresh.inflateYardstickMs;
    // The goal for each open is the inflate yardstick's median from fresh processes, so an open's
    // measured / goal is its median over that median.
    const auto openGoal = 1.0 * inflate.median;
    const auto openGoalText = "<= 1.0 x inflate";
    // Spells out an open's median and range beside the inflate's median, its range and the inflate
    // into reused memory, so each row shows what its ratio was taken from.
    const auto againstInflate = [&] (const Spread& open)
    {
        return "median " + format ("%.1f ms", open.median) + " (" + format ("%.1f", open.least) + " to "
               + format ("%.1f", open.most) + ", " + std::to_string (open.count) + " processes); inflate "
               + format ("%.1f ms", inflate.median) + " (" + format ("%.1f", inflate.least) + " to "
               + format ("%.1f", inflate.most) + "; reusing memory " + format ("%.1f ms", fresh.inflateReusedMs.median) + ")";
    };

    // Each open row is judged by its median against the same inflate median.
    rows.push_back ({ "Editor first open through the VST3 as a host opens it, fresh process",
                      againstInflate (fresh.vst3EditorFirstOpenMs), openGoalText, fresh.vst3EditorFirstOpenMs.median, openGoal });
    rows.push_back ({ "Editor first open, in process, fresh process", againstInflate (fresh.editorFirstOpenMs),
                      openGoalText, fresh.editorFirstOpenMs.median, openGoal });
    rows.push_back ({ "Editor first open, decoding on one thread (for comparison; in process, fresh process)",
                      againstInflate (fresh.editorOneThreadOpenMs), openGoalText, fresh.editorOneThreadOpenMs.median, openGoal });
    rows.push_back ({ "Editor open after the image cache let the pictures go", againstInflate (fresh.editorOpenAfterRetentionMs),
                      openGoalText, fresh.editorOpenAfterRetentionMs.median, openGoal });

    // Same-process figure: judged by its fastest repetition against the same inflate goal.
    const auto firstOpen = realMilliseconds (results, editorFirstOpenName);
    rows.push_back ({ "Editor open, image cache emptied at once (same process, fastest)", format ("%.1f ms", firstOpen),
                      openGoalText, firstOpen, openGoal });

    const auto reopen = realMilliseconds (results, editorReopenName);
    rows.push_back ({ "Editor reopen, pictures still cached", format ("%.2f ms", reopen), "<= 20 ms", reopen, 20.0 });

    // The timing in ms times 1e3 gives µs; the limit of 1000 µs is the 1 ms in the goal text.
    const auto knobTurnUs = realMilliseconds (results, knobTurnName) * 1e3;
    rows.push_back ({ "Knob turn (value change to repaint request)", format ("%.2f us", knobTurnUs),
                      "well under 1 ms", knobTurnUs, 1000.0 });

    // Judged against each picture decoded once: (301 * 253 * 253 + 2 * 556 * 955 + 581 * 777) * 4
    // = 83,120,424 bytes, shown as "83.1 MB". A ratio above 1 means more pixels were decoded than
    // that. Heap growth is shown but not judged.
    const auto pictures = counter (results, editorFirstOpenName, "decoded_picture_bytes");
    const auto heap = counter (results, editorFirstOpenName, "heap_growth_bytes");
    rows.push_back ({ "Decoded pictures (heap growth on first open)",
                      format ("%.1f MB", pictures / 1e6) + " (" + format ("%.1f MB", heap / 1e6) + ")",
                      format ("each picture once, w x h x 4 = %.1f MB", picturesOnceBytes / 1e6),
                      pictures, picturesOnceBytes });

    // This row is judged by the fastest fresh process, not the median as the open rows are.
    rows.push_back ({ "VST3 load module + create + prepare + destroy, fresh process",
                      spreadMs (fresh.pluginLoadMs), "<= 30 ms", fresh.pluginLoadMs.least, 30.0 });

    const auto create = realMilliseconds (results, pluginCreateName);
    rows.push_back ({ "VST3 create + prepare + destroy, module already loaded", format ("%.2f ms", create),
                      "<= 30 ms", create, 30.0 });

    const std::pair<const char*, double> binaries[] {
        { "VST3 .so", sizes.vst3 }, { "LV2 .so", sizes.lv2 }, { "Standalone executable", sizes.standalone } };
    // A binary whose size was not measured keeps -1 and so reads "n/a".
    for (const auto& [name, bytes] : binaries)
        rows.push_back ({ std::string ("Size of the ") + name, format ("%.1f MB", bytes / 1e6), "<= 30 MB",
                          bytes, 30e6 });

    // The same rows go to both streams, so the combined table matches this report row for row.
    out << "\n| figure | measured | goal | measured / goal |\n|---|---|---|---|\n";
    for (const auto& row : rows)
    {
        out << markdown (row);
        goalRows << markdown (row);
    }
}
} // namespace tarvik::bench
