// SPDX-License-Identifier: GPL-3.0-or-later
#include "SndfileStream.h"

#include <climits>
#include <cstring>

namespace tarvik::render
{
namespace
{
bool readAt (juce::InputStream& in, juce::int64 position, void* destination, int bytes)
{
    // False when the seek fails or fewer bytes arrive than asked, so a file cut short reads as a
    // failed check rather than as whatever the buffer held.
    return in.setPosition (position) && in.read (destination, bytes) == bytes;
}

juce::uint32 littleEndian32 (const char* bytes)
{
    return juce::ByteOrder::littleEndianInt (bytes);
}

/** A plausible chunk header: a printable four-character id and a size that fits in the file. */
bool looksLikeChunkAt (juce::InputStream& in, juce::int64 position, juce::int64 size)
{
    char header[8];

    if (! readAt (in, position, header, 8))
        return false;

    for (int i = 0; i < 4; ++i)
        if (header[i] < 0x20 || header[i] > 0x7e)
            return false;

    // The id must be printable ASCII (0x20 to 0x7e) and the chunk must end inside the file: a
    // header at 100 with size 50 ends at 158, which must not pass `size`.
    return position + 8 + (juce::int64) littleEndian32 (header + 4) <= size;
}
} // namespace

juce::int64 findEmptyDataSizeWithAudioAfter (juce::InputStream& in, juce::int64 size)
{
    char header[12];

    // Chunks start at 12, after "RIFF", the four-byte RIFF size and "WAVE"; anything else is not
    // looked at.
    if (! readAt (in, 0, header, 12) || memcmp (header, "RIFF", 4) != 0 || memcmp (header + 8, "WAVE", 4) != 0)
        return -1;

    // The chunk count is bounded so that a file of tiny chunks cannot keep the walk going.
    juce::int64 position = 12;

    // Each step reads one 8-byte chunk header: four-byte id, then a little-endian size.
    for (int chunks = 0; chunks < 4096 && position + 8 <= size; ++chunks)
    {
        char chunk[8];

        if (! readAt (in, position, chunk, 8))
            return -1;

        const auto length = (juce::int64) littleEndian32 (chunk + 4);

        if (memcmp (chunk, "data", 4) == 0)
        {
            const auto audioStart = position + 8;
            // Audio counts as following only when the size is zero, bytes remain after the header,
            // and those bytes do not parse as another chunk header.
            const bool audioFollows = length == 0 && audioStart < size && ! looksLikeChunkAt (in, audioStart, size);
            // The size field sits four bytes past the id, so position + 4 is what the reads will
            // cover.
            return audioFollows ? position + 4 : -1;
        }

        // RIFF pads odd chunks to even length: a 5-byte chunk at 12 moves the walk to 12 + 8 + 5 +
        // 1 = 26. The sum is 64-bit, so even a size of 0xFFFFFFFF cannot overflow it.
        position += 8 + length + (length & 1);
    }

    return -1;
}

SndfileStream::SndfileStream (std::unique_ptr<juce::InputStream> in) : stream (std::move (in))
{
    size = juce::jmax ((juce::int64) 0, stream->getTotalLength());
    patchOffset = findEmptyDataSizeWithAudioAfter (*stream, size);
    // The search left the stream at an unspecified position; libsndfile starts reading from the
    // beginning.
    stream->setPosition (0);
}

SF_VIRTUAL_IO& SndfileStream::callbacks()
{
    // One table serves every instance; the user pointer passed to each callback picks the object.
    static SF_VIRTUAL_IO io { getLength, seek, read, write, tell };
    return io;
}

sf_count_t SndfileStream::getLength (void* user)
{
    return static_cast<SndfileStream*> (user)->size;
}

sf_count_t SndfileStream::seek (sf_count_t offset, int whence, void* user)
{
    auto& self = *static_cast<SndfileStream*> (user);
    // SEEK_SET, and any other whence, counts from 0.
    const auto base = whence == SEEK_CUR ? self.stream->getPosition() : whence == SEEK_END ? self.size : 0;

    // Offsets come from the file's own fields: limit them before adding so that no sum overflows.
    const auto target = base + juce::jlimit ((sf_count_t) -self.size, (sf_count_t) self.size, offset);
    // Clamped into [0, size], so a seek before the start or past the end lands on the nearest
    // edge.
    self.stream->setPosition (juce::jlimit ((juce::int64) 0, self.size, target));
    return self.stream->getPosition();
}

sf_count_t SndfileStream::read (void* destination, sf_count_t count, void* user)
{
    auto& self = *static_cast<SndfileStream*> (user);
    const auto start = self.stream->getPosition();
    // The framework's read takes an int, so the request is limited to INT_MAX; a negative count
    // reads nothing.
    const auto got = self.stream->read (destination, (int) juce::jlimit ((sf_count_t) 0, (sf_count_t) INT_MAX, count));

    // A failed read is reported as zero bytes, which libsndfile treats as the end of the data.
    if (got <= 0)
        return 0;

    // Only the bytes of this read that overlap [patchOffset, patchOffset + 4) are overwritten, so
    // a read covering part of the field changes just that part: patchOffset 40 and 10 bytes read
    // from 38 set destination[2] to destination[5] to 0xFF.
    if (self.patchOffset >= 0)
        for (auto i = juce::jmax (start, self.patchOffset); i < juce::jmin (start + got, self.patchOffset + 4); ++i)
            static_cast<unsigned char*> (destination)[i - start] = 0xff;

    return got;
}

sf_count_t SndfileStream::write (const void*, sf_count_t, void*)
{
    return 0; // read only
}

sf_count_t SndfileStream::tell (void* user)
{
    return static_cast<SndfileStream*> (user)->stream->getPosition();
}
} // namespace tarvik::render
