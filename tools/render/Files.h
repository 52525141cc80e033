// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tarvik::render
{
/** An input file opened for reading through the framework's basic formats. */
struct OpenedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;    // one line, set when reader is null
};

/** Opens a WAV, AIFF, FLAC or Ogg Vorbis file holding mono or stereo audio. */
OpenedInput openInput (const juce::File&);

/** A 32-bit float WAV written next to its target and moved into place only by commit(), so a
    failed render leaves an existing file as it was. */
class WavOutput
{
public:
    WavOutput (const juce::File& target, double sampleRate, int channels);
    ~WavOutput();

    bool isOpen() const noexcept { return writer != nullptr; }
    bool write (const juce::AudioBuffer<float>&);
    bool commit();

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** A file's new content, written next to it and moved into place only by commit(). */
class PendingFile
{
public:
    PendingFile (const juce::File& target, const juce::MemoryBlock& content);

    bool isWritten() const noexcept { return written; }
    bool commit();

private:
    std::unique_ptr<juce::TemporaryFile> temporary;
    bool written = false;
};
} // namespace tarvik::render
