// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Targets.h"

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

/** A 32-bit float WAV. A replaced file is written next to its target and moved into place only
    by commit(), so a failed render leaves an existing file as it was; its temporary file is
    registered with the signal handling while it exists. A stream is opened at once but written
    only from the first block on, so that a render that fails before it (a plug-in that does not
    load) writes nothing; what a stream has been sent stays sent. */
class WavOutput
{
public:
    /** totalSamples: the length the render will have. A stream cannot go back to its header, so
        the header it gets up front says that length. */
    WavOutput (const Target&, double sampleRate, int channels, juce::int64 totalSamples);
    ~WavOutput();

    bool isOpen() const noexcept { return writer != nullptr || stream != nullptr; }
    /** False once a write has failed (full disk, I/O error, a pipe's reader gone); then getError()
        says why. */
    bool write (const juce::AudioBuffer<float>&);
    bool commit();
    juce::String getError() const;

private:
    bool writeToStream (const juce::AudioBuffer<float>&);

    Target target;
    double sampleRate;
    int channels;
    juce::int64 totalSamples;
    juce::String openError;

    // A replaced file: the framework's writer into a temporary file.
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* fileStream = nullptr; // owned by writer

    // A stream: the bytes in the same layout, written straight out.
    std::unique_ptr<StreamOutput> stream;
    juce::int64 samplesWritten = 0;
    juce::HeapBlock<float> interleaved;
};

/** The header the framework's WAV writer gives a 32-bit float file of that many samples: the same
    bytes whether the render goes to a file or to a stream. */
juce::MemoryBlock floatWavHeader (double sampleRate, int channels, juce::int64 samples);

/** A file's new content, written next to it and moved into place only by commit(); a stream gets
    it at commit(). */
class PendingFile
{
public:
    PendingFile (const Target&, const juce::MemoryBlock& content);
    ~PendingFile();

    bool isWritten() const noexcept { return written; }
    /** False with getError() saying why when the content could not be put in place. */
    bool commit();
    juce::String getError() const { return error; }

private:
    Target target;
    juce::MemoryBlock content;
    std::unique_ptr<juce::TemporaryFile> temporary;
    bool written = false;
    juce::String error;
};
} // namespace tarvik::render
