// SPDX-License-Identifier: GPL-3.0-or-later
// A render that cannot finish: stopped by a signal, by a write that fails half-way, or refused
// up front for want of space. Each ends in one line, removes its temporary file and leaves the
// earlier output as it was.
#include "DamagedAudio.h"
#include "RenderTestSupport.h"
#include "SpawnedProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <vector>

using namespace tarvik::test;

namespace
{
const juce::String earlierOutput = "an earlier render, to be kept";

class StoppedRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch.file ("out").createDirectory();
        output().replaceWithText (earlierOutput);
    }

    juce::File output() const { return scratch.file ("out/out.wav"); }

    juce::File writeInput (double seconds)
    {
        const auto input = scratch.file ("input.flac");
        const auto bytes = tinyAudioFile (AudioFileFormat::flac, seconds);
        EXPECT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));
        return input;
    }

    /** The output folder holds the earlier output, untouched, and nothing else. */
    void expectOnlyTheEarlierOutput() const
    {
        EXPECT_EQ (output().loadFileAsString(), earlierOutput);
        EXPECT_EQ (output().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    /** Waits (bounded) until the render has created its temporary file. */
    bool temporaryFileAppears() const
    {
        for (int i = 0; i < 6000; ++i)
        {
            if (output().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles) > 1)
                return true;

            juce::Thread::sleep (10);
        }

        return false;
    }

    ScratchDirectory scratch;
};

TEST_F (StoppedRender, BySigintOrSigtermRemovesItsTemporaryFileAndExitsWithTheShellsStatus)
{
    // Ten minutes of audio: long enough that the signal lands mid-render on any machine.
    const auto input = writeInput (600.0);

    // Twice: the second signal ends the program at once, wherever the first left it.
    const struct
    {
        const char* name;
        std::vector<int> signals;
        int status;
    } cases[] = { { "SIGINT", { SIGINT }, 130 }, { "SIGTERM", { SIGTERM }, 143 }, { "SIGINT twice", { SIGINT, SIGINT }, 130 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto errors = scratch.file ("errors.txt");
        SpawnedProcess render ({ renderTool().getFullPathName(), input.getFullPathName(), "-o", output().getFullPathName(), "--quiet" },
                               errors);
        ASSERT_TRUE (render.started());
        ASSERT_TRUE (temporaryFileAppears());

        for (const auto signal : c.signals)
            render.signal (signal);

        EXPECT_EQ (render.wait(), c.status) << errors.loadFileAsString();
        // One line, unless the second signal cut the program short before it could write it.
        const auto lines = juce::StringArray::fromLines (errors.loadFileAsString().trimEnd()).size();
        EXPECT_TRUE (lines == 1 || (lines == 0 && c.signals.size() > 1)) << errors.loadFileAsString();
        expectOnlyTheEarlierOutput();
    }
}

TEST_F (StoppedRender, IntoAPipeBySigintOrSigtermExitsWithTheShellsStatusAndLeavesThePipe)
{
    const auto input = writeInput (600.0);
    const struct
    {
        const char* name;
        int signal, status;
    } cases[] = { { "SIGINT", SIGINT, 130 }, { "SIGTERM", SIGTERM, 143 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto pipe = scratch.file (juce::String ("pipe-") + c.name);
        StreamReader reader (pipe, StreamReader::Kind::namedPipe);
        ASSERT_TRUE (reader.isReady());

        SpawnedProcess render ({ renderTool().getFullPathName(), input.getFullPathName(), "-o", pipe.getFullPathName(), "--quiet" },
                               scratch.file ("errors.txt"));
        ASSERT_TRUE (render.started());

        // Bounded wait until the render is under way, the header and some audio through.
        for (int i = 0; i < 6000 && reader.bytesSoFar() < 100000; ++i)
            juce::Thread::sleep (10);

        ASSERT_GE (reader.bytesSoFar(), 100000u);
        render.signal (c.signal);

        EXPECT_EQ (render.wait(), c.status);
        // A stream keeps what it was sent: nothing to take back, nothing removed.
        EXPECT_LT (reader.finish().getSize(), (size_t) (600.0 * 48000.0 * 4.0));
        struct stat info {};
        EXPECT_EQ (lstat (pipe.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISFIFO (info.st_mode));
        expectOnlyTheEarlierOutput();
    }
}

TEST_F (StoppedRender, ByAWriteThatFailsHalfWayStopsAtOnceInOneLine)
{
    // A file size limit makes the writes fail part-way (EFBIG), as a full disk or an I/O error
    // would, with the render's own space check passing.
    const auto input = writeInput (10.0);
    const auto run = runRenderTool ({ input.getFullPathName(), "-o", output().getFullPathName(), "--quiet" },
                                    {});
    ASSERT_EQ (run.exitCode, 0) << "the input must render without the limit: " << run.errorOutput;
    output().replaceWithText (earlierOutput);

    const auto errors = scratch.file ("errors.txt");
    SpawnedProcess render ({ "/usr/bin/prlimit", "--fsize=1000000", renderTool().getFullPathName(), input.getFullPathName(),
                             "-o", output().getFullPathName(), "--quiet" },
                           errors);
    ASSERT_TRUE (render.started());
    EXPECT_EQ (render.wait(), 1) << errors.loadFileAsString();
    const auto message = errors.loadFileAsString().trimEnd();
    EXPECT_TRUE (message.startsWith ("tarvik-render: cannot write " + output().getFullPathName())) << message;
    EXPECT_EQ (juce::StringArray::fromLines (message).size(), 1) << message;
    expectOnlyTheEarlierOutput();
}

TEST_F (StoppedRender, IntoAFileSystemTooSmallIsRefusedBeforeAnythingIsWritten)
{
    const auto small = scratch.file ("small");
    small.createDirectory();
    juce::ChildProcess mount;

    if (! mount.start (juce::StringArray { "mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", small.getFullPathName() },
                       juce::ChildProcess::wantStdErr)
        || (mount.readAllProcessOutput(), mount.getExitCode() != 0))
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or CAP_SYS_ADMIN)";

    const struct Unmount
    {
        juce::File at;
        ~Unmount() { juce::ChildProcess umount; umount.start (juce::StringArray { "umount", at.getFullPathName() }); umount.waitForProcessToFinish (10000); }
    } unmount { small };

    const auto target = small.getChildFile ("out.wav");
    target.replaceWithText (earlierOutput);
    const auto run = runRenderTool ({ writeInput (10.0).getFullPathName(), "-o", target.getFullPathName(), "--quiet" });

    EXPECT_EQ (run.exitCode, 1) << run.errorOutput;
    EXPECT_TRUE (run.errorOutput.contains ("the output needs 1.8 MB but " + small.getFullPathName() + " has")) << run.errorOutput;
    EXPECT_EQ (juce::StringArray::fromLines (run.errorOutput.trimEnd()).size(), 1) << run.errorOutput;
    EXPECT_EQ (target.loadFileAsString(), earlierOutput);
    EXPECT_EQ (small.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
} // namespace
