// SPDX-License-Identifier: GPL-3.0-or-later
// The 16-byte state chunk: what is written, and how leniently any stored bytes are read back.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Starts from a fresh block, so the bytes returned are exactly the chunk the processor writes.
Bytes saveState (TarvikAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Compares floats by bit pattern, so a NaN equals a NaN with the same bits and -0.0 differs from
// 0.0, which == could not tell apart.
juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

struct ControlValues
{
    float drive, tone, level;
    bool effectOn;
};

// Reads the four atomic controls into plain values in one place so the tests can compare them.
ControlValues controlsOf (const TarvikAudioProcessor& p)
{
    return { p.drive.load(), p.tone.load(), p.level.load(), p.effectOn.load() };
}
} // namespace

TEST (StateChunk, FreshInstanceSavesItsDefaults)
{
    TarvikAudioProcessor processor;
    // The bytes a new processor saves; the second half checks that turning the effect off writes
    // four zero bytes at the end of the chunk.
    const Bytes expected { 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F };
    EXPECT_EQ (saveState (processor), expected);

    processor.effectOn = false;
    const auto saved = saveState (processor);
    EXPECT_EQ (Bytes (saved.begin() + 12, saved.end()), (Bytes { 0, 0, 0, 0 }));
}

TEST (StateChunk, SaveAppendsToWhatTheBlockAlreadyHolds)
{
    TarvikAudioProcessor processor;
    // getStateInformation appends rather than replacing: the three bytes already there stay first
    // and the 16-byte chunk follows, giving 19; index 6 is the last byte of the chunk's first
    // float.
    juce::MemoryBlock block ("abc", 3);
    processor.getStateInformation (block);
    ASSERT_EQ (block.getSize(), 19u);
    EXPECT_EQ (std::memcmp (block.getData(), "abc", 3), 0);
    EXPECT_EQ (static_cast<const unsigned char*> (block.getData())[6], 0x3F);
}

namespace
{
struct RestoreCase
{
    const char* name;
    Bytes bytes;
    float drive, tone, level;
    bool effectOn;
};

// Lets googletest print a case by its name instead of dumping its bytes.
void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }

class StateRestore : public ::testing::TestWithParam<RestoreCase>
{
};
} // namespace

// Each case restores into a fresh processor; the expected values show that a field the bytes do
// not fully cover reads as zero rather than keeping its default, and that bytes past the sixteenth
// are ignored.
TEST_P (StateRestore, ReadsWhatItCanAndZeroesTheRest)
{
    const auto& c = GetParam();
    TarvikAudioProcessor processor;
    processor.setStateInformation (c.bytes.data(), (int) c.bytes.size());

    const auto values = controlsOf (processor);
    EXPECT_EQ (bitsOf (values.drive), bitsOf (c.drive));
    EXPECT_EQ (bitsOf (values.tone), bitsOf (c.tone));
    EXPECT_EQ (bitsOf (values.level), bitsOf (c.level));
    EXPECT_EQ (values.effectOn, c.effectOn);
}

// The switch cases show how leniently the fourth float is read: negative zero gives off, while a
// denormal, two or NaN give on; an out-of-range knob value is kept as stored.
INSTANTIATE_TEST_SUITE_P (
    Chunks,
    StateRestore,
    ::testing::Values (
        RestoreCase { "full", { 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00 }, 0.25f, 0.75f, 1.0f, false },
        RestoreCase { "six bytes", { 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00 }, 0.25f, 0.0f, 0.0f, false },
        RestoreCase { "empty", {}, 0.0f, 0.0f, 0.0f, false },
        RestoreCase { "twenty bytes", { 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xDE, 0xAD, 0xBE, 0xEF }, 0.25f, 0.75f, 1.0f, true },
        RestoreCase { "switch minus zero", { 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0x00, 0x00, 0x00, 0x80 }, 0.5f, 0.5f, 0.5f, false },
        RestoreCase { "switch smallest denormal", { 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0x01, 0x00, 0x00, 0x00 }, 0.5f, 0.5f, 0.5f, true },
        RestoreCase { "switch two", { 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0x00, 0x00, 0x00, 0x40 }, 0.5f, 0.5f, 0.5f, true },
        RestoreCase { "switch NaN", { 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0x00, 0x00, 0xC0, 0x7F }, 0.5f, 0.5f, 0.5f, true },
        RestoreCase { "knob out of range kept", { 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F }, 1.5f, 0.5f, 0.5f, true }),
    [] (const auto& paramInfo)
    {
        // Spaces are removed because googletest accepts only letters, digits and underscores in
        // parameter names.
        return juce::String (paramInfo.param.name).removeCharacters (" ").toStdString();
    });

// Saving a restored chunk must give back the same 16 bytes, so NaN, infinity, negative zero and
// values outside the knob range all survive a round trip.
TEST (StateChunk, RoundTripReproducesEveryBitIncludingOddValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ControlValues cases[] = { { 0.25f, 0.75f, 1.0f, false },
                                    { 0.0f, 1.0f, 0.00001f, true },
                                    { 1.5f, -0.25f, nan, true },
                                    { std::numeric_limits<float>::infinity(), -0.0f, 2.0f, false } };

    for (const auto& c : cases)
    {
        TarvikAudioProcessor source;
        source.setDrive (c.drive);
        source.setTone (c.tone);
        source.setLevel (c.level);
        source.effectOn = c.effectOn;
        const auto saved = saveState (source);
        // Whatever the values, a save into an empty block is exactly 16 bytes.
        ASSERT_EQ (saved.size(), 16u);

        TarvikAudioProcessor restored;
        restored.setStateInformation (saved.data(), (int) saved.size());
        EXPECT_EQ (saveState (restored), saved);
        EXPECT_EQ (restored.effectOn.load(), c.effectOn);
    }
}

// A negative size, down to the smallest int, or a null pointer reads as an empty chunk, so drive
// ends at zero although the buffer holds bytes for it.
TEST (StateChunk, NegativeOrMissingDataReadsAsAnEmptyChunk)
{
    const unsigned char bytes[16] = { 0, 0, 0x80, 0x3E };

    for (auto size : { -1, -16, std::numeric_limits<int>::min() })
    {
        TarvikAudioProcessor processor;
        processor.setStateInformation (bytes, size);
        EXPECT_EQ (processor.drive.load(), 0.0f);
        EXPECT_FALSE (processor.effectOn.load());
    }

    TarvikAudioProcessor processor;
    processor.setStateInformation (nullptr, 16);
    EXPECT_EQ (processor.drive.load(), 0.0f);
}
