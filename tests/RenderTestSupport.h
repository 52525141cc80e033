// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvik::test
{
/** The LV2 bundle directory just built (…/Tarvik.lv2). */
juce::File builtLv2Bundle();

/** The tarvik-render executable just built. */
juce::File renderTool();

struct ToolRun
{
    int exitCode = -1;
    juce::String errorOutput;   // stderr; stdout is discarded
};

/** Runs tarvik-render as a child process; `environment` entries (NAME=VALUE) are added to its
    environment. */
ToolRun runRenderTool (const juce::StringArray& arguments, const juce::StringArray& environment = {});

/** A directory of its own under the temporary directory, removed with the object. */
struct ScratchDirectory
{
    ScratchDirectory();
    ~ScratchDirectory();

    juce::File file (const juce::String& relativePath) const { return directory.getChildFile (relativePath); }

    juce::File directory;
};

/** A named pipe or a listening socket made at a path, and what a writer sends into it, read in
    the background from before the writer starts until finish(). */
class StreamReader
{
public:
    enum class Kind { namedPipe, socket };

    StreamReader (const juce::File& path, Kind);
    ~StreamReader();

    /** False when the pipe or socket could not be made; the test has failed then. */
    bool isReady() const noexcept { return fd >= 0; }

    /** Call once the writer has ended: everything it sent. */
    juce::MemoryBlock finish();

    /** How many bytes have come so far; any thread. */
    size_t bytesSoFar() const noexcept { return count; }

private:
    void collect();

    int fd = -1;
    Kind kind;
    std::atomic<bool> writerEnded { false };
    std::atomic<size_t> count { 0 };    // written by the reading thread
    juce::MemoryBlock received;
    std::thread thread;
};

/** A few seconds' worth of test material: decaying partials and a little noise at guitar level,
    different in each channel. */
juce::AudioBuffer<float> testSignal (int channels, int samples, double sampleRate);

/** Writes audio as "wav" (32-bit float) or "flac" (24-bit). */
void writeAudioFile (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, const juce::String& format);

/** Reads a whole audio file through the framework's basic formats; fails the test if it cannot. */
juce::AudioBuffer<float> readAudioFile (const juce::File&, double* sampleRate = nullptr);

/** The plug-in code linked into the test, as a host would run it from fresh: buses for the
    input's channels, prepared, state chunk restored, then the input in blocks of blockSize. */
juce::AudioBuffer<float> processWithLinkedProcessor (const juce::AudioBuffer<float>& input, const juce::MemoryBlock& chunk,
                                                     double sampleRate, int blockSize);

/** Names a parameterised test's cases by their `name` field. */
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& tested)
{
    return tested.param.name;
}

/** Bit-for-bit equality of two buffers, with the first difference in the failure message. */
::testing::AssertionResult identicalSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual);
} // namespace tarvik::test
