// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodedAudio.h"

#include "SndfileStream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tarvik::render
{
namespace
{
// The decoding cap is the file's byte count times this, so a 1000-byte file stops at 16,384,000
// frames.
constexpr juce::int64 framesPerByteLimit = 16384;
// Frames per read; it also sizes the reader's interleaved buffer to blockFrames·channels floats.
constexpr int blockFrames = 4096;

struct SndfileCloser
{
    void operator() (SNDFILE* file) const { sf_close (file); }
};

using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

/** Bytes per frame of the uncompressed encodings, 0 for the rest. */
int bytesPerSample (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_ULAW: case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

/** libsndfile trims a WAV's length to the file; the `data` chunk still tells what was claimed. */
juce::int64 claimedFrames (SNDFILE* file, const SF_INFO& info, bool dataSizeRepaired)
{
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
    {
        // A repaired data size is reported as zero claimed frames instead of being read from the
        // chunk.
        if (dataSizeRepaired)
            return 0;

        SF_CHUNK_INFO chunk {};
        memcpy (chunk.id, "data", 4);
        chunk.id_size = 4;
        // Width times channels: 16-bit stereo gives 4, so a 400,000-byte `data` chunk claims
        // 100,000 frames; compressed encodings give 0 and fall back to the libsndfile count.
        const auto frameBytes = bytesPerSample (info.format) * info.channels;

        if (auto* found = sf_get_chunk_iterator (file, &chunk); found != nullptr && frameBytes > 0
                                                                && sf_get_chunk_size (found, &chunk) == SF_ERR_NO_ERROR)
            return (juce::int64) chunk.datalen / frameBytes;
    }

    // A count of zero or below, or the largest sf_count_t, becomes -1, which `lengthNote` reports
    // as a header with no length.
    return info.frames > 0 && info.frames < std::numeric_limits<sf_count_t>::max() ? info.frames : -1;
}

/** Float samples from libsndfile, deinterleaved block by block into a buffer made once. */
class SndfileReader final : public juce::AudioFormatReader
{
public:
    SndfileReader (std::unique_ptr<SndfileStream> streamIn, SndfileHandle fileIn, const SF_INFO& info)
        : juce::AudioFormatReader (nullptr, "libsndfile"), stream (std::move (streamIn)), file (std::move (fileIn)),
          interleaved ((size_t) (blockFrames * info.channels))
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        // libsndfile converts every encoding to float here, so the reader always declares 32-bit
        // float data.
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    /** Reads up to `frames` frames from the current position; fewer at the end of the audio. */
    int readBlock (int frames)
    {
        // Never asks for more than the interleaved buffer holds; `position` follows the frames
        // read, so contiguous reads in `readSamples` need no seek.
        const auto got = sf_readf_float (file.get(), interleaved.data(), juce::jmin (frames, blockFrames));
        position += got;
        return (int) got;
    }

    bool rewind()
    {
        // sf_seek returns the new offset or -1, so only a return to frame 0 counts as success.
        position = sf_seek (file.get(), 0, SEEK_SET);
        return position == 0;
    }

    bool readSamples (int* const* destinations, int numDestinations, int destinationOffset, juce::int64 start,
                      int frames) override
    {
        // A failed seek leaves `position` at -1, and reads give silence until a later seek
        // succeeds.
        if (start != position)
            position = sf_seek (file.get(), start, SEEK_SET) == start ? start : -1;

        while (frames > 0)
        {
            // After a failed seek (or a file that changed since it was measured) silence is all
            // that is left to give.
            const auto got = position < 0 ? 0 : readBlock (frames);
            // When nothing was read, the whole remainder is filled with zeros in one pass, which
            // ends the loop.
            const auto count = got > 0 ? got : frames;

            for (int c = 0; c < numDestinations; ++c)
                if (auto* out = reinterpret_cast<float*> (destinations[c]))
                    for (int i = 0; i < count; ++i)
                        out[destinationOffset + i] = got > 0 && c < (int) numChannels ? interleaved[(size_t) (i * (int) numChannels + c)] : 0.0f;

            destinationOffset += count;
            frames -= count;
        }

        return true;
    }

private:
    std::unique_ptr<SndfileStream> stream; // libsndfile reads through it: outlives `file`
    SndfileHandle file;
    std::vector<float> interleaved;
    juce::int64 position = 0;
};
} // namespace

juce::int64 plausibleFrameLimit (juce::int64 fileBytes)
{
    // A negative byte count gives a limit of 0, so nothing is counted and `reachedLimit` is set.
    return juce::jmax ((juce::int64) 0, fileBytes) * framesPerByteLimit;
}

DecodedAudio decodeAudio (std::unique_ptr<juce::InputStream> in, int maxChannels)
{
    DecodedAudio result;
    auto stream = std::make_unique<SndfileStream> (std::move (in));
    SF_INFO info {};
    SndfileHandle file (sf_open_virtual (&SndfileStream::callbacks(), SFM_READ, &info, stream.get()));

    if (file == nullptr)
    {
        // With a null handle sf_strerror reports why the last open failed.
        result.error = juce::String ("not audio libsndfile can read (") + sf_strerror (nullptr) + ")";
        return result;
    }

    if (info.channels < 1 || info.samplerate <= 0)
    {
        result.error = "no usable channel count or sample rate in its header";
        return result;
    }

    if (info.channels > maxChannels)
    {
        result.error = juce::String (info.channels) + " channels; the plug-in takes mono or stereo";
        return result;
    }

    // Measured while the stream and file are still in hand, before the reader takes both.
    result.claimedFrames = claimedFrames (file.get(), info, stream->isDataSizeRepaired());
    const auto limit = plausibleFrameLimit (stream->getSize());
    auto reader = std::make_unique<SndfileReader> (std::move (stream), std::move (file), info);

    juce::int64 frames = 0;

    // Counts by reading to the end or to the limit, each read capped at what the limit leaves:
    // with a limit of 10,000 the reads are 4096, 4096 and 1808.
    for (int got = 1; got > 0 && frames < limit;)
    {
        got = reader->readBlock ((int) juce::jmin ((juce::int64) blockFrames, limit - frames));
        frames += got;
    }

    // Stopping exactly at the limit counts as reaching it, even if the audio ended there.
    result.reachedLimit = frames >= limit;

    // Counting left the file at its end; rewinding puts it back at frame 0 to match the reader's
    // `position`.
    if (! reader->rewind())
    {
        result.error = "its audio cannot be read again from the start";
        return result;
    }

    // The length is what was actually decoded, not what the header claims.
    reader->lengthInSamples = frames;
    result.reader = std::move (reader);
    return result;
}

juce::String formatDuration (juce::int64 frames, double sampleRate)
{
    // Rounds once to centiseconds so seconds and hundredths agree: 132,299 frames at 44.1 kHz give
    // 300 cs, "0:03.00".
    const auto centiseconds = (juce::int64) std::llround ((double) frames / sampleRate * 100.0);
    const auto seconds = centiseconds / 100;

    // An hour or more drops the hundredths: 3725 s reads "1:02:05".
    if (seconds >= 3600)
        return juce::String (seconds / 3600) + ":" + juce::String ((seconds / 60) % 60).paddedLeft ('0', 2) + ":"
               + juce::String (seconds % 60).paddedLeft ('0', 2);

    // Under an hour, 6543 cs reads "1:05.43".
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2) + "."
           + juce::String (centiseconds % 100).paddedLeft ('0', 2);
}

juce::String lengthNote (const DecodedAudio& audio, juce::int64 fileBytes)
{
    // Needs a decode that succeeded, since it reads through `reader` unchecked.
    const auto& reader = *audio.reader;
    const auto held = formatDuration (reader.lengthInSamples, reader.sampleRate);

    // The limit note comes first, then a missing length, then a mismatch; a header that agrees
    // with the file gets an empty note.
    if (audio.reachedLimit)
        return "a file of " + juce::String (fileBytes) + " bytes cannot plausibly hold more than " + held
               + "; rendering that much";

    if (audio.claimedFrames < 0)
        return "header gives no length, file holds " + held + "; rendering what is there";

    if (audio.claimedFrames != reader.lengthInSamples)
        return "header claims " + formatDuration (audio.claimedFrames, reader.sampleRate) + ", file holds " + held
               + "; rendering what is there";

    return {};
}
} // namespace tarvik::render
