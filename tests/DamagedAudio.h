// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tarvik::test
{
enum class AudioFileFormat { wav, aiff, flac, ogg };

/** A small valid mono file of a decaying tone at 48 kHz, written by the framework's writers:
    16-bit WAV, AIFF and FLAC, Ogg Vorbis at its default quality. */
juce::MemoryBlock tinyAudioFile (AudioFileFormat, double seconds);

const char* extensionOf (AudioFileFormat);

/** Damages in place, as a crashed recorder or a hostile file does; each returns false when the
    field is not where a well-formed file of the framework's writer keeps it. */
bool setFlacTotalSamples (juce::MemoryBlock&, juce::uint64 totalSamples);   // 36-bit field in STREAMINFO
bool setWavDataSize (juce::MemoryBlock&, juce::uint32 size);                 // the `data` chunk's size
bool setAiffFrameCount (juce::MemoryBlock&, juce::uint32 frames);           // numSampleFrames in COMM

/** The first `bytes` bytes. */
juce::MemoryBlock truncated (const juce::MemoryBlock&, size_t bytes);

/** Where the last Ogg page starts, or 0. */
size_t oggLastPageStart (const juce::MemoryBlock&);
} // namespace tarvik::test
