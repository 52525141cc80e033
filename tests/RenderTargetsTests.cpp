// SPDX-License-Identifier: GPL-3.0-or-later
// Where tarvik-render writes: a regular file or a new path is replaced whole once the render is
// done, a symbolic link is followed and kept, a device, pipe, socket or standard output is
// written in place as a stream, and a directory is refused. Each kind of target gets the same
// bytes, and a render that fails leaves each as it was.
#include "RenderTestSupport.h"
#include "SpawnedProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace tarvik::test;

namespace
{
enum class Kind { newPath, regularFile, linkToFile, namedPipe, socket, standardOutput, characterDevice, directory };

const juce::String earlierContent = "an earlier render, to be kept";

/** One target made in a scratch folder, and what can be seen of it afterwards. */
class PreparedTarget
{
public:
    PreparedTarget (Kind kindIn, const ScratchDirectory& scratch) : kind (kindIn), path (scratch.file ("target"))
    {
        switch (kind)
        {
            case Kind::newPath:
                break;
            case Kind::regularFile:
                path.replaceWithText (earlierContent);
                break;
            case Kind::linkToFile:
                // A relative link, so that following it has to start from the link's own folder.
                linked = scratch.file ("linked/file.wav");
                linked.create();
                linked.replaceWithText (earlierContent);
                EXPECT_EQ (symlink ("linked/file.wav", path.getFullPathName().toRawUTF8()), 0);
                break;
            case Kind::namedPipe:
                reader.emplace (path, StreamReader::Kind::namedPipe);
                break;
            case Kind::socket:
                reader.emplace (path, StreamReader::Kind::socket);
                break;
            case Kind::standardOutput:
                // The renderer's standard output is a pipe, as in `tarvik-render … -o - | sox …`.
                stdoutPipe = path;
                reader.emplace (stdoutPipe, StreamReader::Kind::namedPipe);
                break;
            case Kind::characterDevice:
                // A null device of our own: the machine's /dev/null is never given to the renderer.
                if (mknod (path.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
                    skipReason = juce::String ("cannot make a character device here (") + juce::String (std::strerror (errno)) + "; needs root)";
                break;
            case Kind::directory:
                path.createDirectory();
                break;
        }

        lstat (path.getFullPathName().toRawUTF8(), &before);
    }

    juce::String argument() const { return kind == Kind::standardOutput ? juce::String ("-") : path.getFullPathName(); }
    juce::File standardOutput() const { return stdoutPipe; }

    /** Call once the renderer has ended: the bytes that reached the target (nothing for a device,
        which keeps none). */
    std::optional<juce::MemoryBlock> arrived()
    {
        if (reader)
            return reader->finish();

        const auto file = kind == Kind::linkToFile ? linked : path;

        if (kind == Kind::characterDevice || kind == Kind::directory || ! file.existsAsFile())
            return std::nullopt;

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    /** The target is still what it was made as: a link still a link to the same place, a device
        the same device, a pipe a pipe. */
    void expectSameKindOfThing() const
    {
        struct stat after {};
        const auto exists = lstat (path.getFullPathName().toRawUTF8(), &after) == 0;

        if (kind == Kind::newPath)
            return;

        ASSERT_TRUE (exists) << "the target is gone";
        EXPECT_EQ (after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the target changed kind";
        EXPECT_EQ (after.st_rdev, before.st_rdev);

        if (kind == Kind::linkToFile)
        {
            EXPECT_EQ (path.getNativeLinkedTarget(), "linked/file.wav");
        }

        if (kind == Kind::directory)
        {
            EXPECT_EQ (path.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
    }

    /** The content the target held before, where it holds any. */
    void expectEarlierContent()
    {
        const auto bytes = arrived();

        switch (kind)
        {
            case Kind::newPath:
                EXPECT_FALSE (path.exists()) << "a failed render made the file";
                break;
            case Kind::regularFile:
            case Kind::linkToFile:
                ASSERT_TRUE (bytes);
                EXPECT_EQ (bytes->toString(), earlierContent);
                break;
            case Kind::namedPipe:
            case Kind::socket:
            case Kind::standardOutput:
                ASSERT_TRUE (bytes);
                EXPECT_EQ (bytes->getSize(), 0u) << "a failed render sent bytes";
                break;
            case Kind::characterDevice:
            case Kind::directory:
                break;
        }
    }

    Kind kind;
    juce::File path;
    juce::String skipReason;

private:
    juce::File linked, stdoutPipe;
    std::optional<StreamReader> reader;
    struct stat before {};
};

struct Run
{
    int status;
    juce::String errors;
};

Run runInto (const PreparedTarget& target, const ScratchDirectory& scratch, juce::StringArray arguments)
{
    arguments.insert (0, renderTool().getFullPathName());
    arguments.addArray ({ "-o", target.argument(), "--quiet" });
    const auto errors = scratch.file ("errors.txt");
    SpawnedProcess render (arguments, errors, target.standardOutput());
    const auto status = render.started() ? render.wait() : -1;
    return { status, errors.loadFileAsString() };
}

/** A short stereo input and its render into a regular file, made once: what every target should get. */
class RenderTargets
{
public:
    static const RenderTargets& get()
    {
        static const RenderTargets shared;
        return shared;
    }

    ScratchDirectory scratch;
    juce::File input;
    juce::MemoryBlock reference;

private:
    RenderTargets()
    {
        input = scratch.file ("in.wav");
        writeAudioFile (input, testSignal (2, 12000, 48000.0), 48000.0, "wav");
        const auto output = scratch.file ("reference.wav");
        const auto run = runRenderTool ({ input.getFullPathName(), "-o", output.getFullPathName(), "--quiet" });
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        output.loadFileAsData (reference);
    }
};

struct TargetCase
{
    const char* name;
    Kind kind;
};

void PrintTo (const TargetCase& c, std::ostream* os) { *os << c.name; }

const TargetCase targetCases[] = {
    { "NewPath", Kind::newPath },
    { "ExistingRegularFile", Kind::regularFile },
    { "SymbolicLinkToAFile", Kind::linkToFile },
    { "NamedPipeWithAReader", Kind::namedPipe },
    { "SocketWithAListener", Kind::socket },
    { "StandardOutputIntoAPipe", Kind::standardOutput },
    { "CharacterDevice", Kind::characterDevice },
    { "Directory", Kind::directory },
};

class RenderTarget : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P (RenderTarget, GetsTheSameBytesAsARegularFileAndKeepsItsKind)
{
    const auto& shared = RenderTargets::get();
    ASSERT_FALSE (shared.reference.isEmpty());
    ScratchDirectory scratch;
    PreparedTarget target (GetParam().kind, scratch);

    if (target.skipReason.isNotEmpty())
        GTEST_SKIP() << target.skipReason;

    const auto run = runInto (target, scratch, { shared.input.getFullPathName() });
    const auto bytes = target.arrived();
    target.expectSameKindOfThing();

    if (target.kind == Kind::directory)
    {
        EXPECT_EQ (run.status, 2);
        EXPECT_EQ (run.errors, "tarvik-render: the output is a directory: " + target.path.getFullPathName() + "\n");
        return;
    }

    EXPECT_EQ (run.status, 0) << run.errors;
    EXPECT_TRUE (run.errors.isEmpty()) << run.errors;

    if (target.kind != Kind::characterDevice)
    {
        ASSERT_TRUE (bytes);
        // The stream's header is written ahead with the render's length, so even it is the same.
        EXPECT_TRUE (*bytes == shared.reference) << bytes->getSize() << " bytes arrived, the file has " << shared.reference.getSize();
    }

    // Nothing left beside the target, and no file named "-" made for standard output.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("-").exists());
    for (const auto& entry : juce::RangedDirectoryIterator (scratch.directory, true, "*", juce::File::findFiles))
        EXPECT_TRUE (juce::StringArray ({ "target", "file.wav", "errors.txt" }).contains (entry.getFile().getFileName()))
            << "left behind: " << entry.getFile().getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (Kinds, RenderTarget, ::testing::ValuesIn (targetCases), caseName<TargetCase>);

TEST (RenderTargetPictures, FollowTheSameRulesAsTheAudio)
{
    const auto& shared = RenderTargets::get();
    ScratchDirectory scratch;
    const juce::File reference[] = { scratch.file ("reference.wav"), scratch.file ("plot.png"), scratch.file ("editor.png") };
    const auto referenceRun = runRenderTool ({ shared.input.getFullPathName(), "-o", reference[0].getFullPathName(), "--plot",
                                               reference[1].getFullPathName(), "--snapshot", reference[2].getFullPathName(), "--quiet" });
    ASSERT_EQ (referenceRun.exitCode, 0) << referenceRun.errorOutput;

    // The audio into a pipe, the plot to standard output (a pipe too), the editor through a link.
    StreamReader audio (scratch.file ("audio-pipe"), StreamReader::Kind::namedPipe);
    StreamReader plot (scratch.file ("stdout-pipe"), StreamReader::Kind::namedPipe);
    const auto link = scratch.file ("editor-link.png"), linked = scratch.file ("pictures/editor.png");
    linked.create();
    ASSERT_TRUE (linked.createSymbolicLink (link, true));

    const auto errors = scratch.file ("errors.txt");
    SpawnedProcess render ({ renderTool().getFullPathName(), shared.input.getFullPathName(), "-o", scratch.file ("audio-pipe").getFullPathName(),
                             "--plot", "-", "--snapshot", link.getFullPathName(), "--quiet" },
                           errors, scratch.file ("stdout-pipe"));
    ASSERT_TRUE (render.started());
    EXPECT_EQ (render.wait(), 0) << errors.loadFileAsString();

    juce::MemoryBlock expected[3];
    for (int i = 0; i < 3; ++i)
        reference[i].loadFileAsData (expected[i]);

    juce::MemoryBlock editor;
    linked.loadFileAsData (editor);
    EXPECT_TRUE (audio.finish() == expected[0]);
    EXPECT_TRUE (plot.finish() == expected[1]);
    EXPECT_TRUE (editor == expected[2]);
    EXPECT_TRUE (link.isSymbolicLink());
    // With standard output taken by the plot, the one file replaced is named on standard error.
    EXPECT_EQ (errors.loadFileAsString(), link.getFullPathName() + "\n");
}

//==============================================================================
enum class Fault { unreadableInput, pluginThatDoesNotLoad };

class FailedRenderInto : public ::testing::TestWithParam<std::tuple<TargetCase, Fault>>
{
};

TEST_P (FailedRenderInto, LeavesTheTargetAsItWas)
{
    const auto& [targetCase, fault] = GetParam();
    ScratchDirectory scratch;
    PreparedTarget target (targetCase.kind, scratch);

    if (target.skipReason.isNotEmpty())
        GTEST_SKIP() << target.skipReason;

    juce::StringArray arguments;

    if (fault == Fault::unreadableInput)
    {
        scratch.file ("in.wav").replaceWithText ("RIFF, but not really");
        arguments.add (scratch.file ("in.wav").getFullPathName());
    }
    else
    {
        scratch.file ("Broken.vst3/Contents/x86_64-linux/Broken.so").create();
        scratch.file ("Broken.vst3/Contents/x86_64-linux/Broken.so").replaceWithText ("not a shared library");
        arguments.addArray ({ RenderTargets::get().input.getFullPathName(), "--plugin", scratch.file ("Broken.vst3").getFullPathName() });
    }

    const auto run = runInto (target, scratch, arguments);

    EXPECT_EQ (run.status, 1) << run.errors;
    EXPECT_TRUE (run.errors.startsWith ("tarvik-render: ")) << run.errors;
    EXPECT_EQ (juce::StringArray::fromLines (run.errors.trimEnd()).size(), 1) << run.errors;
    target.expectSameKindOfThing();
    target.expectEarlierContent();
}

std::string faultCaseName (const ::testing::TestParamInfo<std::tuple<TargetCase, Fault>>& tested)
{
    const auto& [targetCase, fault] = tested.param;
    return std::string (targetCase.name) + (fault == Fault::unreadableInput ? "UnreadableInput" : "PluginThatDoesNotLoad");
}

/** Every kind but the directory, which is refused before anything else. */
std::vector<TargetCase> writableTargets()
{
    std::vector<TargetCase> cases;
    std::copy_if (std::begin (targetCases), std::end (targetCases), std::back_inserter (cases),
                  [] (const auto& c) { return c.kind != Kind::directory; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Kinds, FailedRenderInto,
                          ::testing::Combine (::testing::ValuesIn (writableTargets()),
                                              ::testing::Values (Fault::unreadableInput, Fault::pluginThatDoesNotLoad)),
                          faultCaseName);

//==============================================================================
struct Reader
{
    const char* name;
    const char* program;
    const char* command;   // reads a WAV on standard input and writes a 32-bit float WAV to "$1"
    bool keepsFloats;      // sox works in 32-bit integers inside, so its floats come back rounded
};

void PrintTo (const Reader& c, std::ostream* os) { *os << c.name; }

const Reader readers[] = {
    { "Sox", "sox", "sox -V2 -t wav - -t wav -e floating-point -b 32 \"$1\"", false },
    { "Ffmpeg", "ffmpeg", "ffmpeg -nostdin -v warning -f wav -i - -c:a pcm_f32le -y \"$1\"", true },
};

class StreamedRenderReadBy : public ::testing::TestWithParam<Reader>
{
};

TEST_P (StreamedRenderReadBy, ReadsAsTheFileRenderDoesSampleForSample)
{
    const auto& reader = GetParam();

    if (! juce::File ("/usr/bin").getChildFile (reader.program).existsAsFile())
        GTEST_SKIP() << reader.program << " is not installed (scripts/setup.sh installs it)";

    const auto& shared = RenderTargets::get();
    const auto reference = shared.scratch.file ("reference.wav");
    ScratchDirectory scratch;

    /** The reader's messages and what it read, given the script's standard output on its input. */
    const auto readThrough = [&] (const juce::String& source, const juce::File& readBack)
    {
        juce::ChildProcess pipeline;
        const auto script = "set -o pipefail; " + source + " | " + reader.command;
        EXPECT_TRUE (pipeline.start (juce::StringArray { "/bin/bash", "-c", script, "bash", readBack.getFullPathName(),
                                                         renderTool().getFullPathName(), shared.input.getFullPathName(),
                                                         reference.getFullPathName() },
                                     juce::ChildProcess::wantStdErr));
        const auto messages = pipeline.readAllProcessOutput();
        EXPECT_TRUE (pipeline.waitForProcessToFinish (120000));
        EXPECT_EQ (pipeline.getExitCode(), 0u) << messages;
        return messages;
    };

    const auto fromStream = scratch.file ("from-stream.wav"), fromFile = scratch.file ("from-file.wav");
    const auto streamMessages = readThrough ("\"$2\" \"$3\" -o - --quiet", fromStream);
    const auto fileMessages = readThrough ("cat \"$4\"", fromFile);

    // Whatever the reader says of the file (sox notes that its fmt chunk is the short one), it
    // says nothing more of the stream: no early end, no size it had to guess.
    EXPECT_EQ (streamMessages, fileMessages);
    EXPECT_TRUE (identicalSamples (readAudioFile (fromFile), readAudioFile (fromStream)));

    if (reader.keepsFloats)
    {
        EXPECT_TRUE (identicalSamples (readAudioFile (reference), readAudioFile (fromStream)));
    }
}

INSTANTIATE_TEST_SUITE_P (Readers, StreamedRenderReadBy, ::testing::ValuesIn (readers), caseName<Reader>);
} // namespace
