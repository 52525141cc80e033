// SPDX-License-Identifier: GPL-3.0-or-later
// processBlock and the yardstick on the same signal, block for block, at every rate, block size
// and layout; figures are ns per sample per channel.
#include "Benchmarks.h"

#include "GuitarSignal.h"
#include "SettledChain.h"
#include "Yardstick.h"

#include <benchmark/benchmark.h>

namespace tarvik::bench
{
namespace
{
/** Feeds the signal through process() block by block; the signal is put back, untimed, each
    time it has been used up. */
template <typename Process>
void runBlocks (benchmark::State& state, int blockSize, int numChannels, double sampleRate, Process&& process)
{
    GuitarSignal signal (sampleRate, numChannels);
    int offset = 0;

    for (auto _ : state)
    {
        if (offset + blockSize > signal.getNumSamples())
        {
            state.PauseTiming();
            signal.restore();
            offset = 0;
            state.ResumeTiming();
        }

        process (signal.pointersAt (offset));
        offset += blockSize;
    }

    state.counters["per_sample_per_channel"] =
        benchmark::Counter ((double) blockSize * numChannels,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void processBlockBenchmark (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto numChannels = (int) state.range (2);

    auto processor = makeSettledProcessor (rate, blockSize, numChannels);
    juce::AudioBuffer<float> view;
    juce::MidiBuffer midi;

    runBlocks (state, blockSize, numChannels, rate, [&] (float* const* channels)
    {
        view.setDataToReferTo (channels, numChannels, blockSize);
        processor->processBlock (view, midi);
    });
}

void yardstickBenchmark (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto numChannels = (int) state.range (2);

    const TarvikAudioProcessor defaults;
    Yardstick yardstick;
    yardstick.prepare (rate, numChannels, defaults.drive.load(), defaults.tone.load(), defaults.level.load());

    runBlocks (state, blockSize, numChannels, rate, [&] (float* const* channels)
    {
        yardstick.process (channels, numChannels, blockSize);
    });
}
bool isGoalCase (int rate, int block, int channels)
{
    return rate == goalRate && block == goalBlockSize && channels == goalChannels;
}
} // namespace

void registerAudioBenchmarks (int repetitions)
{
    // The goal's case gets more repetitions: its ratio is the figure that matters most.
    for (const auto rate : audioRates)
        for (const auto block : audioBlockSizes)
            for (const auto channels : { 1, 2 })
                for (const auto& [name, function] : { std::pair { processBlockName, processBlockBenchmark },
                                                      std::pair { yardstickName, yardstickBenchmark } })
                    repeated (benchmark::RegisterBenchmark (name, function), isGoalCase (rate, block, channels) ? 3 * repetitions : repetitions)
                        ->ArgNames ({ "rate", "block", "channels" })
                        ->Args ({ rate, block, channels })
                        ->MinTime (0.1)
                        ->Unit (benchmark::kMicrosecond);
}
} // namespace tarvik::bench
