// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Options.h"

#include <memory>

namespace tarvik::render
{
/** What an output's path leads to, looked at just before it is written. */
struct Target
{
    enum class Kind
    {
        replacedFile,   // a regular file or a new path: written beside it, then renamed over it
        stream          // a device, pipe, socket or standard output: written in place, never removed
    };

    Kind kind = Kind::replacedFile;
    juce::File file;           // replacedFile: the file to replace, symbolic links followed;
                               // stream: the path to open, none for standard output
    juce::String name;         // the output as given, for messages
    juce::String error;        // one line when the output cannot be written at all

    bool isStream() const noexcept { return kind == Kind::stream; }
};

/** Follows the destination's symbolic links (a dangling one leads to the file it would name) and
    says how it is to be written. A directory is an error. */
Target findTarget (const Destination&);

/** A stream output open for writing: the file descriptor's bytes go out as written, and it cannot
    seek. Failures are kept: once a write fails, every later one fails too. */
class StreamOutput : public juce::OutputStream
{
public:
    ~StreamOutput() override;

    /** Opens the target (blocking, for a pipe, until a reader comes); null with `error` set when
        it cannot. A socket is connected to. */
    static std::unique_ptr<StreamOutput> open (const Target&, juce::String& error);

    bool write (const void*, size_t) override;
    void flush() override {}
    bool setPosition (juce::int64 position) override { return position == written; }
    juce::int64 getPosition() override { return written; }

    /** What the failed write met ("Broken pipe", "No space left on device"), or empty. */
    juce::String getError() const;

private:
    explicit StreamOutput (int descriptor) : fd (descriptor) {}

    int fd;
    juce::int64 written = 0;
    int failure = 0;   // errno of the first failed write
};

/** Takes standard output for the render's own bytes and points the process's standard output at
    standard error, so that nothing else (a plug-in's or the framework's printing) can get into
    the stream. Call once, before anything else starts. False, with `error` set, when standard
    output is a terminal: audio is not written to one. */
bool claimStandardOutput (juce::String& error);
} // namespace tarvik::render
