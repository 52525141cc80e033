// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the audio file fuzzer's seed corpus into the folder given: a tiny valid file of each
// format the renderer reads, and the two damaged headers that once made renders run away (a
// FLAC claiming 2^36 - 1 samples, a WAV whose data size reads 0xFFFFFFF0).
//   tarvik_audio_seeds <folder>
#include "DamagedAudio.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace tarvik::test;

namespace
{
constexpr double seconds = 0.02;

bool save (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return ! bytes.isEmpty() && file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** The formats the framework does not write, through libsndfile. */
bool saveWithLibsndfile (const juce::File& file, int format)
{
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (out == nullptr)
        return false;

    std::vector<float> tone (960);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin (0.06f * (float) i);

    sf_writef_float (out, tone.data(), (sf_count_t) tone.size());
    return sf_close (out) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tarvik_audio_seeds <folder>\n");
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    bool ok = folder.createDirectory().wasOk();

    for (auto format : { AudioFileFormat::wav, AudioFileFormat::aiff, AudioFileFormat::flac, AudioFileFormat::ogg })
        ok = save (folder.getChildFile (juce::String ("tiny.") + extensionOf (format)), tinyAudioFile (format, seconds)) && ok;

    auto flac = tinyAudioFile (AudioFileFormat::flac, seconds);
    ok = setFlacTotalSamples (flac, (1ull << 36) - 1) && save (folder.getChildFile ("claims-2^36-samples.flac"), flac) && ok;

    auto wav = tinyAudioFile (AudioFileFormat::wav, seconds);
    ok = setWavDataSize (wav, 0xfffffff0u) && save (folder.getChildFile ("data-size-fffffff0.wav"), wav) && ok;

    ok = saveWithLibsndfile (folder.getChildFile ("tiny.opus"), SF_FORMAT_OGG | SF_FORMAT_OPUS) && ok;
    ok = saveWithLibsndfile (folder.getChildFile ("tiny.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) && ok;

    if (! ok)
        std::fprintf (stderr, "tarvik_audio_seeds: could not write every seed into %s\n", argv[1]);

    return ok ? 0 : 1;
}
