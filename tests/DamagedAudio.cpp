// SPDX-License-Identifier: GPL-3.0-or-later
#include "DamagedAudio.h"

#include <cmath>
#include <cstring>

namespace tarvik::test
{
namespace
{
// Makes small audio files in memory, then damages them at known header positions. tinyAudioFile
// synthesizes a decaying mono tone at the fixed 48 kHz rate and encodes it with the framework's
// writer for the chosen format. The three set functions then overwrite a length field in place,
// finding WAV and AIFF chunks through afterId. truncated and oggLastPageStart give the cut points,
// and each patcher returns false when its layout check fails.
constexpr double rate = 48000.0;

std::unique_ptr<juce::AudioFormat> formatFor (AudioFileFormat format)
{
    switch (format)
    {
        case AudioFileFormat::wav: return std::make_unique<juce::WavAudioFormat>();
        case AudioFileFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case AudioFileFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
        case AudioFileFormat::ogg: return std::make_unique<juce::OggVorbisAudioFormat>();
    }

    return {};
}

/** Where the four bytes after the first `id` start (with at least four more after them), or -1. */
int afterId (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    // The bound keeps the id and the four bytes after it inside the block, so in a 12-byte block i
    // runs 0 to 4; the first match wins.
    for (size_t i = 0; i + 8 <= file.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return (int) i + 4;

    return -1;
}
} // namespace

const char* extensionOf (AudioFileFormat format)
{
    // Indexed by the enum's value, so this order must match the declaration of AudioFileFormat.
    static const char* const names[] = { "wav", "aiff", "flac", "ogg" };
    return names[(int) format];
}

juce::MemoryBlock tinyAudioFile (AudioFileFormat format, double seconds)
{
    const auto samples = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> tone (1, samples);

    // Amplitude 0.5 decays by e^-3 per second, leaving about 0.41 of it after 0.3 s, at 0.06 rad
    // per sample, about 458 Hz at 48 kHz.
    for (int i = 0; i < samples; ++i)
        tone.setSample (0, i, 0.5f * std::exp (-3.0f * (float) i / (float) rate) * std::sin (0.06f * (float) i));

    juce::MemoryBlock file;
    auto audioFormat = formatFor (format);
    // Allocated raw because the writer takes the stream once it is created; if creation fails, the
    // stream is deleted here instead.
    auto* stream = new juce::MemoryOutputStream (file, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (stream, rate, 1, 16, {}, 0));

    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    writer->writeFromAudioSampleBuffer (tone, 0, samples);
    writer.reset(); // finishes the header; the block holds the whole file after this
    return file;
}

bool setFlacTotalSamples (juce::MemoryBlock& file, juce::uint64 totalSamples)
{
    // "fLaC", the STREAMINFO block header, then 13 bytes into STREAMINFO the 36-bit count
    // begins in the low nibble.
    auto* bytes = static_cast<juce::uint8*> (file.getData());

    if (file.getSize() < 42 || std::memcmp (bytes, "fLaC", 4) != 0 || (bytes[4] & 0x7f) != 0)
        return false;

    // Keeps the high nibble of byte 21, which belongs to the field before the count; for (1 << 36)
    // - 1 the low nibble becomes 0xf and bytes 22 to 25 all become 0xff.
    bytes[21] = (juce::uint8) ((bytes[21] & 0xf0) | ((totalSamples >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = (juce::uint8) (totalSamples >> (24 - 8 * i));

    return true;
}

bool setWavDataSize (juce::MemoryBlock& file, juce::uint32 size)
{
    const auto at = afterId (file, "data");

    if (at < 0)
        return false;

    // WAV sizes are little-endian, so 0x12345678 lands as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (file.getData())[at + i] = (juce::uint8) (size >> (8 * i));

    return true;
}

bool setAiffFrameCount (juce::MemoryBlock& file, juce::uint32 frames)
{
    const auto at = afterId (file, "COMM");

    // COMM: size (4), channels (2), then the frame count, big-endian.
    if (at < 0 || (size_t) at + 10 > file.getSize())
        return false;

    // AIFF is big-endian, so 0x7fffffff lands as 7f ff ff ff.
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (file.getData())[at + 6 + i] = (juce::uint8) (frames >> (24 - 8 * i));

    return true;
}

juce::MemoryBlock truncated (const juce::MemoryBlock& file, size_t bytes)
{
    // A cut longer than the file gives a full copy.
    return { file.getData(), juce::jmin (bytes, file.getSize()) };
}

size_t oggLastPageStart (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    // Scans backwards, so the match nearest the end wins; blocks under five bytes never enter the
    // loop, and no match returns 0, the same as a page at the first byte.
    for (auto i = file.getSize(); i-- > 4;)
        if (std::memcmp (bytes + i - 4, "OggS", 4) == 0)
            return i - 4;

    return 0;
}
} // namespace tarvik::test
