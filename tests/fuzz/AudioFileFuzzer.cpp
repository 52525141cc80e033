// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an input file of the renderer, through the renderer's own input code: open
// (libsndfile picks the format from the bytes, as it does for a file on disk), measure the audio
// by decoding it up to the plausibility bound, then read every block as the render does.
//
// Checked for every input: the measured length never exceeds the bound for the input's size,
// and reading it block by block gives exactly that many frames. The sanitizers and libFuzzer's
// own limits (time, memory per allocation) check everything else.
#include "DecodedAudio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "tarvik audio file fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvik::render;

    auto audio = decodeAudio (std::make_unique<juce::MemoryInputStream> (data, size, false));

    if (audio.reader == nullptr)
        return 0;

    auto& reader = *audio.reader;

    if (reader.lengthInSamples < 0 || reader.lengthInSamples > plausibleFrameLimit ((juce::int64) size))
        fail ("the measured length is outside the plausibility bound");

    if (reader.numChannels < 1 || reader.numChannels > 2)
        fail ("a channel count the renderer refuses got through");

    (void) lengthNote (audio, (juce::int64) size);

    // The renderer reads through an AudioFormatReaderSource in blocks; so does this.
    juce::AudioFormatReaderSource source (&reader, false);
    constexpr int blockSize = 4096;
    juce::AudioBuffer<float> block ((int) reader.numChannels, blockSize);
    juce::int64 done = 0;

    while (done < reader.lengthInSamples)
    {
        const auto length = (int) juce::jmin ((juce::int64) blockSize, reader.lengthInSamples - done);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, length));
        done += length;
    }

    if (source.getNextReadPosition() != reader.lengthInSamples)
        fail ("the blocks read do not add up to the measured length");

    return 0;
}
