// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "DecodedAudio.h"
#include "Interruption.h"

#include <cstring>

namespace tarvik::render
{
namespace
{
OpenedInput refusal (const juce::String& line)
{
    return { nullptr, line, {} };
}
} // namespace

OpenedInput openInput (const juce::File& file)
{
    const auto name = file.getFullPathName();

    if (file.isDirectory())
        return refusal ("the input is a directory, not an audio file: " + name);

    if (! file.existsAsFile())
        return refusal ("input file not found: " + name);

    if (file.getSize() == 0)
        return refusal (name + " is empty");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        return refusal ("cannot open " + name + ": " + stream->getStatus().getErrorMessage());

    auto audio = decodeAudio (std::move (stream));

    if (audio.reader == nullptr)
        return refusal ("cannot read " + name + ": " + audio.error);

    if (audio.reader->lengthInSamples <= 0)
        return refusal (name + " holds no audio");

    auto note = lengthNote (audio, file.getSize());
    return { std::move (audio.reader), {}, std::move (note) };
}

WavOutput::WavOutput (const Target& targetIn, double rate, int channelCount, juce::int64 total)
    : target (targetIn), sampleRate (rate), channels (channelCount), totalSamples (total)
{
    if (target.isStream())
    {
        stream = StreamOutput::open (target, openError);
        return;
    }

    if (! target.file.getParentDirectory().createDirectory())
        return;

    // Registered before the file exists, so that no moment leaves it unknown to the handler.
    temporary = std::make_unique<juce::TemporaryFile> (target.file);
    interruption::addTemporaryFile (temporary->getFile());
    auto output = std::make_unique<juce::FileOutputStream> (temporary->getFile());

    if (! output->openedOk())
        return;

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (output.get(), sampleRate, (unsigned int) channels, 32, {}, 0));

    if (writer != nullptr)
        fileStream = output.release(); // the writer owns it now
}

WavOutput::~WavOutput()
{
    writer.reset();

    if (temporary != nullptr)
    {
        const auto file = temporary->getFile();
        temporary.reset(); // removes the file unless commit() moved it into place
        interruption::removeTemporaryFile (file);
    }
}

bool WavOutput::write (const juce::AudioBuffer<float>& buffer)
{
    if (stream != nullptr)
        return writeToStream (buffer);

    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples())
           && fileStream->getStatus().wasOk();
}

bool WavOutput::writeToStream (const juce::AudioBuffer<float>& buffer)
{
    const auto samples = buffer.getNumSamples();

    // The header promised totalSamples; more would make a file no reader reads right.
    if (samplesWritten + samples > totalSamples)
        return false;

    if (samplesWritten == 0)
    {
        const auto header = floatWavHeader (sampleRate, channels, totalSamples);

        if (! stream->write (header.getData(), header.getSize()))
            return false;
    }

    // Interleaved little-endian floats, as the framework's writer lays them out.
    interleaved.realloc ((size_t) (samples * channels));

    for (int c = 0; c < channels; ++c)
    {
        const auto* from = buffer.getReadPointer (c);

        for (int i = 0; i < samples; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, from + i, sizeof (bits));
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (interleaved + i * channels + c, &bits, sizeof (bits));
        }
    }

    samplesWritten += samples;
    return stream->write (interleaved, sizeof (float) * (size_t) (samples * channels));
}

juce::String WavOutput::getError() const
{
    if (stream != nullptr)
    {
        if (const auto error = stream->getError(); error.isNotEmpty())
            return error;

        return samplesWritten != totalSamples ? "the render ended at " + juce::String (samplesWritten) + " of "
                                                    + juce::String (totalSamples) + " samples"
                                              : juce::String();
    }

    if (openError.isNotEmpty())
        return openError;

    return fileStream != nullptr && fileStream->getStatus().failed() ? fileStream->getStatus().getErrorMessage() : juce::String();
}

bool WavOutput::commit()
{
    if (stream != nullptr)
        return samplesWritten == totalSamples && stream->getError().isEmpty();

    if (writer == nullptr)
        return false;

    // The flush writes the header and syncs the file: a full disk shows here at the latest, while
    // the stream can still tell; the writer's destructor would swallow it.
    if (! writer->flush())
        return false;

    fileStream->flush();

    if (fileStream->getStatus().failed())
        return false;

    writer.reset();
    fileStream = nullptr;
    return temporary->overwriteTargetFileWithTemporary();
}

juce::MemoryBlock floatWavHeader (double sampleRate, int channels, juce::int64 samples)
{
    // The framework's layout: RIFF, a JUNK chunk that leaves room to turn the header into RF64's,
    // a plain IEEE float fmt chunk for mono and stereo, data. Past 4 GiB of audio: RF64, its ds64
    // chunk where the JUNK was and an extensible fmt chunk with no channel mask.
    const auto frameBytes = (juce::uint64) channels * sizeof (float);
    const auto dataBytes = (juce::uint64) samples * frameBytes;
    const auto riffBytes = dataBytes + 4 + 8 + 40 + 8 + 8 + 28;
    const bool rf64 = dataBytes >= 0x100000000ull;
    const bool extensible = rf64 || channels > 2;
    jassert (channels <= 2); // wider layouts would need the writer's channel mask

    juce::MemoryOutputStream out;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    out.writeInt (rf64 ? -1 : (int) (juce::uint32) riffBytes);
    out.write ("WAVE", 4);

    if (rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) riffBytes);
        out.writeInt64 ((juce::int64) dataBytes);
        out.writeRepeatedByte (0, 12);
    }
    else
    {
        out.write ("JUNK", 4);
        out.writeInt (28 + (extensible ? 0 : 24));
        out.writeRepeatedByte (0, 28 + (extensible ? 0 : 24));
    }

    out.write ("fmt ", 4);
    out.writeInt (extensible ? 40 : 16);
    out.writeShort ((short) (extensible ? 0xfffe : 3)); // WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_IEEE_FLOAT
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) ((double) frameBytes * sampleRate));
    out.writeShort ((short) frameBytes);
    out.writeShort (32);

    if (extensible)
    {
        static constexpr unsigned char ieeeFloatTail[] = { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.writeShort (22);  // the extension's size
        out.writeShort (32);  // valid bits
        out.writeInt (0);     // channel mask
        out.writeInt (3);     // the IEEE float subformat's GUID
        out.writeShort (0);
        out.writeShort (0x10);
        out.write (ieeeFloatTail, sizeof (ieeeFloatTail));
    }

    out.write ("data", 4);
    out.writeInt (rf64 ? -1 : (int) (juce::uint32) dataBytes);
    return out.getMemoryBlock();
}

PendingFile::PendingFile (const Target& targetIn, const juce::MemoryBlock& contentIn) : target (targetIn)
{
    if (target.isStream())
    {
        content = contentIn;
        written = true;
        return;
    }

    if (! target.file.getParentDirectory().createDirectory())
        return;

    temporary = std::make_unique<juce::TemporaryFile> (target.file);
    interruption::addTemporaryFile (temporary->getFile());
    written = temporary->getFile().replaceWithData (contentIn.getData(), contentIn.getSize());
}

PendingFile::~PendingFile()
{
    if (temporary != nullptr)
    {
        const auto file = temporary->getFile();
        temporary.reset();
        interruption::removeTemporaryFile (file);
    }
}

bool PendingFile::commit()
{
    if (! written)
        return false;

    if (temporary != nullptr)
        return temporary->overwriteTargetFileWithTemporary();

    auto stream = StreamOutput::open (target, error);

    if (stream == nullptr)
        return false;

    if (! stream->write (content.getData(), content.getSize()))
        error = stream->getError();

    return error.isEmpty();
}
} // namespace tarvik::render
