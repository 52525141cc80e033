// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <memory>

namespace tarvik::render
{
/** libsndfile's view of a framework input stream, so that the renderer and the fuzzer decode
    through the same code whether the bytes come from a file or from memory.

    A WAV whose `data` chunk size reads 0 with audio after it (what a recorder leaves when it
    dies before finishing the header) is shown with the size 0xFFFFFFFF, which libsndfile
    treats as "up to the end of the file". */
class SndfileStream
{
public:
    explicit SndfileStream (std::unique_ptr<juce::InputStream>);

    /** The callbacks to hand to sf_open_virtual, with this object as their user data. */
    static SF_VIRTUAL_IO& callbacks();

    juce::int64 getSize() const noexcept { return size; }

    /** True when a zero `data` size was read as "up to the end". */
    bool isDataSizeRepaired() const noexcept { return patchOffset >= 0; }

private:
    static sf_count_t getLength (void*);
    static sf_count_t seek (sf_count_t offset, int whence, void*);
    static sf_count_t read (void* destination, sf_count_t count, void*);
    static sf_count_t write (const void*, sf_count_t, void*);
    static sf_count_t tell (void*);

    std::unique_ptr<juce::InputStream> stream;
    juce::int64 size = 0;
    juce::int64 patchOffset = -1; // where the four bytes 0xFF are shown instead of the file's
};

/** Where a RIFF WAVE's empty `data` chunk keeps its size, when audio rather than another chunk
    follows it; -1 otherwise. The stream is left at an unspecified position. */
juce::int64 findEmptyDataSizeWithAudioAfter (juce::InputStream&, juce::int64 size);
} // namespace tarvik::render
