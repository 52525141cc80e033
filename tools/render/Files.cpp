// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "DecodedAudio.h"
#include "Interruption.h"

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

WavOutput::WavOutput (const juce::File& targetIn, double sampleRate, int channels) : target (targetIn)
{
    if (! target.getParentDirectory().createDirectory())
        return;

    // Registered before the file exists, so that no moment leaves it unknown to the handler.
    temporary = std::make_unique<juce::TemporaryFile> (target);
    interruption::setTemporaryFile (temporary->getFile());
    auto fileStream = std::make_unique<juce::FileOutputStream> (temporary->getFile());

    if (! fileStream->openedOk())
        return;

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (fileStream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));

    if (writer != nullptr)
        stream = fileStream.release(); // the writer owns it now
}

WavOutput::~WavOutput()
{
    writer.reset();
    temporary.reset(); // removes the file unless commit() moved it into place
    interruption::setTemporaryFile ({});
}

bool WavOutput::write (const juce::AudioBuffer<float>& buffer)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples())
           && stream->getStatus().wasOk();
}

juce::String WavOutput::getError() const
{
    return stream != nullptr && stream->getStatus().failed() ? stream->getStatus().getErrorMessage() : juce::String();
}

bool WavOutput::commit()
{
    if (writer == nullptr)
        return false;

    // The flush writes the header and syncs the file: a full disk shows here at the latest, while
    // the stream can still tell; the writer's destructor would swallow it.
    if (! writer->flush())
        return false;

    stream->flush();

    if (stream->getStatus().failed())
        return false;

    writer.reset();
    stream = nullptr;
    return temporary->overwriteTargetFileWithTemporary();
}

PendingFile::PendingFile (const juce::File& target, const juce::MemoryBlock& content)
{
    if (! target.getParentDirectory().createDirectory())
        return;

    temporary = std::make_unique<juce::TemporaryFile> (target);
    written = temporary->getFile().replaceWithData (content.getData(), content.getSize());
}

bool PendingFile::commit()
{
    return written && temporary->overwriteTargetFileWithTemporary();
}
} // namespace tarvik::render
