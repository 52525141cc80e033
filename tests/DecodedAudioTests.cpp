// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's input code in-process: where a WAV with an unfinished header keeps its audio,
// and how the notes give durations.
#include "DecodedAudio.h"
#include "SndfileStream.h"

#include <gtest/gtest.h>

using namespace tarvik::render;

namespace
{
// Checks the renderer's WAV input code on files built byte by byte. riff writes a RIFF/WAVE
// container with little-endian sizes from a list of chunks. For a data chunk whose body begins
// with 'Z' it writes 0 as the size but still writes the body, which mimics a header left
// unfinished. format16 supplies the fmt body. foundOffset runs findEmptyDataSizeWithAudioAfter
// over such a block, the decode test goes through decodeAudio and lengthNote, and a table checks
// formatDuration.
juce::MemoryBlock riff (std::initializer_list<std::pair<const char*, juce::MemoryBlock>> chunks)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size stays 0 throughout.
    out.writeInt (0);
    out.write ("WAVE", 4);

    for (const auto& [id, body] : chunks)
    {
        out.write (id, 4);
        out.writeInt (std::strcmp (id, "data") == 0 && body.getSize() > 0 && body[0] == 'Z' ? 0 : (int) body.getSize());
        out.write (body.getData(), body.getSize());
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock bytes (const char* text) { return { text, std::strlen (text) }; }

/** 16-bit mono at 48 kHz. */
juce::MemoryBlock format16()
{
    juce::MemoryOutputStream out;
    // PCM tag 1, one channel, 48000 Hz, byte rate 96000 (48000 × 2 bytes), block align 2, 16 bits.
    out.writeShort (1), out.writeShort (1), out.writeInt (48000), out.writeInt (96000), out.writeShort (2), out.writeShort (16);
    return out.getMemoryBlock();
}

juce::int64 foundOffset (const juce::MemoryBlock& file)
{
    juce::MemoryInputStream in (file, false);
    return findEmptyDataSizeWithAudioAfter (in, (juce::int64) file.getSize());
}

// "Z…" marks a data chunk whose size field the helper writes as 0, the rest of the body following.
TEST (UnfinishedWavHeader, AZeroDataSizeMeansUpToTheEndOnlyWhenAudioRatherThanAChunkFollows)
{
    // 40 is the offset of the data size field: 12 bytes of RIFF header plus 8 of fmt chunk header
    // and 16 of its body reach the data id at 36, and its size follows at 40.
    EXPECT_EQ (foundOffset (riff ({ { "fmt ", format16() }, { "data", bytes ("Z\x01\x02\x03\x04\x05\x06\x07") } })), 40);
    EXPECT_EQ (foundOffset (riff ({ { "fmt ", format16() }, { "data", bytes ("ZLIST") } })), 40)
        << "four letters without a size that fits are audio";
    // An empty zero-size data chunk followed by a LIST chunk with a fitting size gives -1.
    EXPECT_EQ (foundOffset (riff ({ { "fmt ", format16() }, { "data", {} }, { "LIST", bytes ("INFOabcd") } })), -1);
    EXPECT_EQ (foundOffset (riff ({ { "fmt ", format16() }, { "data", {} } })), -1) << "nothing after it";
    EXPECT_EQ (foundOffset (riff ({ { "fmt ", format16() }, { "data", bytes ("\x01\x02") } })), -1) << "a size that is set";
    EXPECT_EQ (foundOffset (bytes ("FORM\0\0\0\0AIFF")), -1);
    EXPECT_EQ (foundOffset (bytes ("RIFF")), -1);
}

TEST (UnfinishedWavHeader, DecodesToTheEndOfTheFileWithANoteThatTheHeaderClaimedNothing)
{
    // 9600 zero bytes make 4800 16-bit frames, 0.10 s at 48 kHz, which the note reports as what
    // the file holds.
    juce::MemoryBlock audio (4800 * 2, true);
    audio[0] = 'Z'; // (becomes the first sample's low byte)
    const auto file = riff ({ { "fmt ", format16() }, { "data", audio } });

    auto decoded = decodeAudio (std::make_unique<juce::MemoryInputStream> (file, true));
    ASSERT_NE (decoded.reader, nullptr) << decoded.error;
    EXPECT_EQ (decoded.reader->lengthInSamples, 4800);
    EXPECT_EQ (lengthNote (decoded, (juce::int64) file.getSize()), "header claims 0:00.00, file holds 0:00.10; rendering what is there");
}

struct DurationCase
{
    juce::int64 frames;
    double rate;
    const char* expected;
};

TEST (NoteDurations, ReadAsMinutesUnderAnHourAndAsHoursBeyond)
{
    // The last two are the lengths the damaged FLAC and WAV headers claim. 2^36 − 1 frames is
    // about 1431655.77 s, or 397 h 40 min 55.77 s. A data size of 0xffffffff bytes at 2 bytes per
    // frame is 2147483647 frames, about 12 h 25 min 39 s.
    const DurationCase cases[] = {
        { 0, 48000.0, "0:00.00" },
        { 14400, 48000.0, "0:00.30" },
        { 44100 * 61 + 22050, 44100.0, "1:01.50" },
        { 48000ll * 3600 - 1, 48000.0, "1:00:00" },          // rounds up into the hour
        { (1ll << 36) - 1, 48000.0, "397:40:55" },
        { 0xffffffffll / 2, 48000.0, "12:25:39" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.frames, c.rate), c.expected) << c.frames;
}
} // namespace
