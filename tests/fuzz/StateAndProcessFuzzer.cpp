// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a saved state, then a preparation and a few blocks chosen by the same bytes.
//
// The whole input is handed to setStateInformation, as a host would hand over a damaged or
// foreign chunk; the reader uses at most the first 16 bytes. The bytes after those 16 choose
// the layout, sample rate, block sizes and samples, so a bare state chunk is a meaningful input
// (the seed corpus is made of such chunks) and every mutation beyond it explores the processing.
//
// Checked for every input: the state reads back as the chunk it came from; with the effect on,
// every output sample is finite (non-finite input is silenced by the plug-in); with it off,
// every block leaves bit for bit as it came. The sanitizers check everything else.
#include "PluginProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t chunkSize = 16;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "tarvik fuzz check failed: %s\n", what);
    std::abort();
}

/** What getStateInformation must give back after a restore of these bytes: whole fields as they
    came, partial and missing ones as 0, the switch as exactly 1.0 or 0.0. */
std::array<uint8_t, chunkSize> expectedChunk (const uint8_t* data, size_t size)
{
    std::array<uint8_t, chunkSize> expected {};

    for (size_t field = 0; field < 3; ++field)
        if (size >= (field + 1) * 4)
            std::memcpy (expected.data() + field * 4, data + field * 4, 4);

    uint32_t switchBits = 0;
    if (size >= chunkSize)
        switchBits = (uint32_t) data[12] | (uint32_t) data[13] << 8 | (uint32_t) data[14] << 16 | (uint32_t) data[15] << 24;

    if ((switchBits & 0x7fffffffu) != 0)
        expected[14] = 0x80, expected[15] = 0x3f; // 1.0f little-endian

    return expected;
}

void checkStateReadsBack (TarvikAudioProcessor& processor, const uint8_t* data, size_t size)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto expected = expectedChunk (data, size);

    if (saved.getSize() != chunkSize || std::memcmp (saved.getData(), expected.data(), chunkSize) != 0)
        fail ("the saved state differs from the restored chunk");
}

double chooseSampleRate (FuzzedDataProvider& choices)
{
    // Mostly the rates hosts use, sometimes any rate in the supported range.
    static constexpr double common[] = { 48000.0, 44100.0, 96000.0, 88200.0, 192000.0, 22050.0,
                                         8000.0, 1000.0, 384000.0, 1300000.0 };
    const auto pick = choices.ConsumeIntegralInRange<size_t> (0, std::size (common));

    return pick < std::size (common) ? common[pick] : choices.ConsumeFloatingPointInRange (1000.0, 1300000.0);
}

int chooseMaximumBlockSize (FuzzedDataProvider& choices)
{
    static constexpr int common[] = { 512, 1, 64, 128, 256, 1024, 4096, 8192 };
    const auto pick = choices.ConsumeIntegralInRange<size_t> (0, std::size (common));

    return pick < std::size (common) ? common[pick] : choices.ConsumeIntegralInRange (1, 16384);
}

/** Samples for the blocks: the input's remaining bytes as raw floats (every bit pattern), reused
    in turn when the blocks need more; a plain sine when there are none. */
class SampleSource
{
public:
    SampleSource (std::vector<uint8_t> bytes, bool onlyFinite) : raw (std::move (bytes)), finiteOnly (onlyFinite) {}

    float next()
    {
        if (raw.size() < 4)
            return std::sin (0.05f * (float) (position++ % 4096));

        float value;
        std::memcpy (&value, raw.data() + position, 4);
        position = (position + 4) % (raw.size() / 4 * 4);
        return finiteOnly && ! std::isfinite (value) ? 0.0f : value;
    }

private:
    std::vector<uint8_t> raw;
    bool finiteOnly;
    size_t position = 0;
};
} // namespace

// libFuzzer's entry point, declared for the missing-prototype warning.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    TarvikAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    checkStateReadsBack (processor, data, size);

    FuzzedDataProvider choices (data + std::min (size, chunkSize), size - std::min (size, chunkSize));

    const auto channels = choices.ConsumeBool() ? 1 : 2;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! processor.setBusesLayout ({ { set }, { set } }))
        fail ("a matching mono or stereo layout was refused");

    const auto sampleRate = chooseSampleRate (choices);
    const auto maximumBlockSize = chooseMaximumBlockSize (choices);
    const auto numBlocks = choices.ConsumeIntegralInRange (1, 4);
    // Hosts stay within the prepared size; the plug-in also copes with longer blocks.
    std::array<int, 4> blockSizes {};
    for (auto& blockSize : blockSizes)
        blockSize = choices.ConsumeIntegralInRange (0, 2 * maximumBlockSize);

    const auto finiteOnly = choices.ConsumeBool();
    SampleSource samples (choices.ConsumeRemainingBytes<uint8_t>(), finiteOnly);

    processor.prepareToPlay (sampleRate, maximumBlockSize);

    juce::AudioBuffer<float> block (channels, 2 * maximumBlockSize), input (channels, 2 * maximumBlockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto numSamples = blockSizes[(size_t) b];
        input.setSize (channels, numSamples, false, false, true);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                input.setSample (c, i, samples.next());

        block.makeCopyOf (input, true);
        const auto effectOn = processor.effectOn.load();
        processor.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
        {
            const auto* out = block.getReadPointer (c);

            if (! effectOn)
            {
                if (std::memcmp (out, input.getReadPointer (c), sizeof (float) * (size_t) numSamples) != 0)
                    fail ("the effect is off but the block changed");
                continue;
            }

            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (out[i]))
                    fail ("a non-finite output sample");
        }
    }

    processor.releaseResources();
    return 0;
}
