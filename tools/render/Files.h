// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tarvik::render
{
/** An input file opened for reading, its length measured by decoding it. */
struct OpenedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;    // one line, set when reader is null
    juce::String note;     // one line when the header's length was not the audio's, else empty
};

/** Opens an audio file holding mono or stereo audio (WAV, AIFF, FLAC, Ogg, MP3: what libsndfile
    reads). */
OpenedInput openInput (const juce::File&);

/** A 32-bit float WAV written next to its target and moved into place only by commit(), so a
    failed render leaves an existing file as it was. Its temporary file is registered with the
    signal handling while it exists. */
class WavOutput
{
public:
    WavOutput (const juce::File& target, double sampleRate, int channels);
    ~WavOutput();

    bool isOpen() const noexcept { return writer != nullptr; }
    /** False once a write has failed (full disk, I/O error); then getError() says why. */
    bool write (const juce::AudioBuffer<float>&);
    bool commit();
    juce::String getError() const;

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by writer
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
