// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderTestSupport.h"

#include "PluginProcessor.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarvik::test
{
// Shared helpers for the render tests. They find the built bundle and tool from paths fixed at
// build time, run the tool with its standard error captured, and make a private scratch directory
// that is removed with its contents. A StreamReader makes a named pipe or a listening Unix socket
// and gathers what a render sends on a background thread, keeping a running count, until finish is
// called. The rest makes a repeatable test signal, writes and reads audio files, runs the
// processor in-process block by block, and compares buffers bit for bit.
juce::File builtLv2Bundle() { return juce::File (TARVIK_LV2_BUNDLE); }

juce::File renderTool() { return juce::File (TARVIK_RENDER_TOOL); }

ToolRun runRenderTool (const juce::StringArray& arguments, const juce::StringArray& environment)
{
    juce::StringArray command;

    // Given an environment, the command becomes env NAME=VALUE… tool arguments, so the variables
    // reach only the child.
    if (! environment.isEmpty())
        command.add ("/usr/bin/env"), command.addArray (environment);

    command.add (renderTool().getFullPathName());
    command.addArray (arguments);

    juce::ChildProcess child;
    ToolRun run;

    if (! child.start (command, juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return run;
    }

    // Only standard error is captured, since wantStdErr alone was asked for; the read runs until
    // the child closes it.
    run.errorOutput = child.readAllProcessOutput();

    // Not a timing check: a hung child must not hang the suite.
    if (! child.waitForProcessToFinish (120000))
    {
        child.kill();
        ADD_FAILURE() << "tarvik-render did not finish: " << command.joinIntoString (" ");
        return run;
    }

    run.exitCode = (int) child.getExitCode();
    return run;
}

ScratchDirectory::ScratchDirectory()
{
    // mkdtemp: test processes run side by side and must never share a directory.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvik-test-XXXXXX").getFullPathName().toStdString();

    // mkdtemp rewrites the XXXXXX in the buffer itself, so the same string then names the
    // directory made; on failure directory stays a default File.
    if (mkdtemp (pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a scratch directory";
    else
        directory = juce::File (pattern);
}

ScratchDirectory::~ScratchDirectory()
{
    // A default File marks a failed mkdtemp, so nothing is deleted then.
    if (directory != juce::File())
        directory.deleteRecursively();
}

StreamReader::StreamReader (const juce::File& path, Kind kindIn) : kind (kindIn)
{
    const auto name = path.getFullPathName().toStdString();

    if (kind == Kind::namedPipe)
    {
        // Opened without waiting for a writer; then a read finding no writer says 0, not EOF.
        if (mkfifo (name.c_str(), 0644) == 0)
            fd = open (name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    else
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;

        // sun_path must hold the path and its closing zero, so a longer path leaves fd at -1 and
        // is reported below.
        if (name.size() < sizeof (address.sun_path))
        {
            std::strcpy (address.sun_path, name.c_str());
            fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

            // A backlog of one, since a single renderer connects; if bind or listen fails, the
            // socket is closed so fd < 0 always means nothing is open.
            if (fd >= 0 && (bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || listen (fd, 1) != 0))
            {
                close (fd);
                fd = -1;
            }
        }
    }

    // The collecting thread starts only on a usable descriptor, so finish has nothing to join
    // otherwise.
    if (fd < 0)
        ADD_FAILURE() << "cannot make " << name << ": " << std::strerror (errno);
    else
        thread = std::thread ([this] { collect(); });
}

StreamReader::~StreamReader()
{
    // finish joins the thread before fd is closed, so collect never reads a closed descriptor.
    finish();

    if (fd >= 0)
        close (fd);
}

juce::MemoryBlock StreamReader::finish()
{
    // The collecting thread reads this flag: a pipe's next zero read or a failed accept then ends
    // its loop. received is returned by value, so a second call, as from the destructor, gives the
    // same bytes again.
    writerEnded = true;

    if (thread.joinable())
        thread.join();

    return received;
}

void StreamReader::collect()
{
    // A pipe is read from its own descriptor at once; a socket starts at -1 and must first accept
    // a connection.
    auto from = kind == Kind::namedPipe ? fd : -1;
    char buffer[65536];

    for (;;)
    {
        if (from < 0)
        {
            // Non-blocking, so with no client yet it fails; the loop then polls the listener for
            // 20 ms and tries again, giving up only once finish has been called.
            from = accept4 (fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

            if (from < 0)
            {
                if (writerEnded)
                    return;

                pollfd waiting { fd, POLLIN, 0 };
                poll (&waiting, 1, 20);
                continue;
            }
        }

        const auto got = read (from, buffer, sizeof (buffer));

        if (got > 0)
        {
            received.append (buffer, (size_t) got);
            count += (size_t) got;
            continue;
        }

        // A pipe reads 0 both before its writer comes and after it leaves; a socket only after.
        if (got == 0 && (writerEnded || kind == Kind::socket))
            break;

        // Any error other than no data now or an interruption ends collection; EAGAIN and EINTR
        // fall through to a 20 ms poll for more data.
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            break;

        if (got == 0)
        {
            // No writer on the pipe (yet, or any more): poll would answer at once.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            continue;
        }

        pollfd waiting { from, POLLIN, 0 };
        poll (&waiting, 1, 20);
    }

    // Only an accepted connection is closed here; the pipe's descriptor is closed by the
    // destructor.
    if (from != fd)
        close (from);
}

juce::AudioBuffer<float> testSignal (int channels, int samples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // A fixed seed, so every call gives the same noise and the same samples.
    juce::Random random (1234);

    for (int c = 0; c < channels; ++c)
    {
        // Channel 0 at 110 Hz, channel 1 at 165 Hz, each with four partials at 1/n amplitude.
        const auto root = 110.0 * (1.0 + 0.5 * c);

        for (int i = 0; i < samples; ++i)
        {
            const auto t = (double) i / sampleRate;
            // The envelope restarts every half second: at t = 0.25 it is exp(-0.75), about 0.47;
            // at t = 0.5 it is back at 1.
            const auto envelope = std::exp (-3.0 * std::fmod (t, 0.5));
            auto value = 0.0;

            for (int partial = 1; partial <= 4; ++partial)
                value += std::sin (2.0 * juce::MathConstants<double>::pi * root * partial * t) / partial;

            // The partials sum to at most 1 + 1/2 + 1/3 + 1/4, about 2.08, so with the 0.3 scale
            // and ±0.005 noise each sample stays within about ±0.63.
            buffer.setSample (c, i, (float) (0.3 * envelope * value) + 0.01f * (random.nextFloat() - 0.5f));
        }
    }

    return buffer;
}

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& format)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;

    // Any format but "flac" writes WAV: FLAC at 24 bits, WAV at 32.
    if (format == "flac")
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    // Deleted first, as a FileOutputStream on an existing file writes from its end.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), format == "flac" ? 24 : 32, {}, 0));

    ASSERT_NE (writer, nullptr) << "cannot write " << file.getFullPathName();
    // Once createWriterFor succeeds the writer owns the stream; on failure the unique_ptr still
    // deletes it. The writer's destructor at return completes the file.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    // The whole file is read at once, its length cast to int samples.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return buffer;
}

juce::AudioBuffer<float> processWithLinkedProcessor (const juce::AudioBuffer<float>& input, const juce::MemoryBlock& chunk,
                                                     double sampleRate, int blockSize)
{
    TarvikAudioProcessor processor;
    const auto channels = input.getNumChannels();
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The same channel set in and out, e.g. stereo for a two-channel input.
    EXPECT_TRUE (processor.setBusesLayout (layout));

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    // The state is restored only after prepareToPlay.
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // Each block points into output's own memory from start, so processing in place fills
        // output; 12000 samples in blocks of 512 end with a block of 224.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start,
                                        juce::jmin (blockSize, output.getNumSamples() - start));
        processor.processBlock (block, midi);
    }

    return output;
}

::testing::AssertionResult identicalSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
        return ::testing::AssertionFailure() << "expected " << expected.getNumChannels() << " x " << expected.getNumSamples()
                                             << " samples, got " << actual.getNumChannels() << " x " << actual.getNumSamples();

    for (int c = 0; c < expected.getNumChannels(); ++c)
    {
        const auto* e = expected.getReadPointer (c);
        const auto* a = actual.getReadPointer (c);

        // memcmp compares bit patterns, so 0.0 and -0.0 differ and identical NaNs match, unlike
        // ==.
        if (std::memcmp (e, a, sizeof (float) * (size_t) expected.getNumSamples()) == 0)
            continue;

        auto first = 0;
        auto largest = 0.0f;

        // Scanning backwards leaves first at the lowest differing index, while largest covers
        // every differing sample.
        for (int i = expected.getNumSamples(); --i >= 0;)
            if (std::memcmp (e + i, a + i, sizeof (float)) != 0)
                first = i, largest = juce::jmax (largest, std::abs (e[i] - a[i]));

        return ::testing::AssertionFailure() << "channel " << c << " differs from sample " << first << " on (expected "
                                             << e[first] << ", got " << a[first] << "); largest difference " << largest;
    }

    return ::testing::AssertionSuccess();
}
} // namespace tarvik::test
