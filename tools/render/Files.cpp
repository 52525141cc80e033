// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

namespace tarvik::render
{
OpenedInput openInput (const juce::File& file)
{
    if (file.isDirectory())
        return { nullptr, "the input is a directory, not an audio file: " + file.getFullPathName() };

    if (! file.existsAsFile())
        return { nullptr, "input file not found: " + file.getFullPathName() };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return { nullptr, "cannot read " + file.getFullPathName() + " as WAV, AIFF, FLAC or Ogg Vorbis audio" };

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return { nullptr, file.getFullPathName() + " has " + juce::String (reader->numChannels)
                              + " channels; the plug-in takes mono or stereo" };

    if (reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return { nullptr, file.getFullPathName() + " holds no audio" };

    return { std::move (reader), {} };
}

WavOutput::WavOutput (const juce::File& targetIn, double sampleRate, int channels) : target (targetIn)
{
    if (! target.getParentDirectory().createDirectory())
        return;

    temporary = std::make_unique<juce::TemporaryFile> (target);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());

    if (! stream->openedOk())
        return;

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));

    if (writer != nullptr)
        stream.release(); // the writer owns it now
}

WavOutput::~WavOutput() = default;

bool WavOutput::write (const juce::AudioBuffer<float>& buffer)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool WavOutput::commit()
{
    if (writer == nullptr)
        return false;

    writer.reset(); // finishes the header and closes the file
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
