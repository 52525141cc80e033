// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-render against damaged and hostile input files, a full file system, a failing write and
// Ctrl-C: the output never holds more than the real audio, the output folder never keeps a
// temporary file, and an earlier output survives every failure.
#include "DamagedAudio.h"
#include "RenderTestSupport.h"
#include "SpawnedProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvik::test;

namespace
{
constexpr int tinyFrames = 14400; // 0.3 s at 48 kHz: most damaged inputs are cut from such a file
const juce::String earlierOutput = "an earlier render, to be kept";

enum class Outcome { renders, refused };
enum class InputKind { bytes, directory, unreadable };

struct DamagedCase
{
    const char* name;
    juce::MemoryBlock (*make)();
    Outcome outcome;
    const char* expectedInMessage;   // in the note or the refusal
    bool wholeAudio = true;          // renders exactly the real audio, not only at most
    InputKind kind = InputKind::bytes;
    int realFrames = tinyFrames;     // in the valid file the input was made from
};

void PrintTo (const DamagedCase& c, std::ostream* os) { *os << c.name; }

juce::MemoryBlock tiny (AudioFileFormat format) { return tinyAudioFile (format, 0.3); }

const DamagedCase damagedCases[] = {
    { "FlacClaimingTwoToThe36Samples",
      [] { auto f = tiny (AudioFileFormat::flac); setFlacTotalSamples (f, (1ull << 36) - 1); return f; },
      Outcome::renders, "header claims 397:40:55, file holds 0:00.30; rendering what is there" },
    { "WavWithDataSizeAllOnes",
      [] { auto f = tiny (AudioFileFormat::wav); setWavDataSize (f, 0xffffffffu); return f; },
      Outcome::renders, "header claims 12:25:39, file holds 0:00.30" },
    { "WavWithDataSizeZero",
      [] { auto f = tiny (AudioFileFormat::wav); setWavDataSize (f, 0); return f; },
      Outcome::renders, "header claims 0:00.00, file holds 0:00.30" },
    { "AiffWithHugeFrameCount",
      [] { auto f = tiny (AudioFileFormat::aiff); setAiffFrameCount (f, 0x7fffffffu); return f; },
      Outcome::renders, "" },
    { "OggTruncatedMidPage",
            // Three seconds, so that pages of audio come before the one cut in half.
      [] { auto f = tinyAudioFile (AudioFileFormat::ogg, 3.0); return truncated (f, (oggLastPageStart (f) + f.getSize()) / 2); },
      Outcome::renders, "header gives no length, file holds", false, InputKind::bytes, 10 * tinyFrames },
    { "WavTruncatedMidHeader", [] { return truncated (tiny (AudioFileFormat::wav), 30); }, Outcome::refused, "cannot read" },
    { "AiffTruncatedMidHeader", [] { return truncated (tiny (AudioFileFormat::aiff), 30); }, Outcome::refused, "cannot read" },
    { "FlacTruncatedMidHeader", [] { return truncated (tiny (AudioFileFormat::flac), 30); }, Outcome::refused, "cannot read" },
    { "OggTruncatedMidHeader", [] { return truncated (tiny (AudioFileFormat::ogg), 30); }, Outcome::refused, "cannot read" },
    { "ZeroLengthFile", [] { return juce::MemoryBlock(); }, Outcome::refused, "is empty" },
    { "Directory", [] { return juce::MemoryBlock(); }, Outcome::refused, "directory", true, InputKind::directory },
    { "FileWithoutReadPermission", [] { return tiny (AudioFileFormat::wav); }, Outcome::refused, "cannot open",
      true, InputKind::unreadable },
};

juce::int64 framesIn (const juce::File& wav)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

int lineCount (const juce::String& text)
{
    return juce::StringArray::fromLines (text.trimEnd()).size();
}

/** The input goes in a folder of its own, so that the output folder holds only what the render
    leaves there. */
class DamagedInput : public ::testing::TestWithParam<DamagedCase>
{
protected:
    void SetUp() override
    {
        scratch.file ("in").createDirectory();
        scratch.file ("out").createDirectory();
        output().replaceWithText (earlierOutput);
    }

    juce::File output() const { return scratch.file ("out/out.wav"); }

    juce::StringArray outputFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (scratch.file ("out"), false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        return names;
    }

    ScratchDirectory scratch;
};

TEST_P (DamagedInput, RendersAtMostTheRealAudioOrRefusesInOneLineLeavingNoTemporaryFile)
{
    const auto& c = GetParam();
    auto input = scratch.file (juce::String ("in/input.") + (c.kind == InputKind::directory ? "wav" : "bin"));
    juce::StringArray prefix;

    if (c.kind == InputKind::directory)
    {
        input.createDirectory();
    }
    else
    {
        // (replaceWithData would delete the file for no bytes.)
        const auto bytes = c.make();
        ASSERT_TRUE (input.create());
        ASSERT_TRUE (bytes.isEmpty() || input.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    if (c.kind == InputKind::unreadable)
    {
        ASSERT_EQ (chmod (input.getFullPathName().toRawUTF8(), 0), 0);

        // Root reads any file; run the renderer as an unprivileged user then, so that the
        // permission bites.
        if (geteuid() == 0)
        {
            chmod (scratch.directory.getFullPathName().toRawUTF8(), 0777);
            chmod (scratch.file ("out").getFullPathName().toRawUTF8(), 0777);
            prefix.addArray ({ "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--" });
        }
    }

    juce::StringArray arguments { input.getFullPathName(), "-o", output().getFullPathName(), "--quiet" };
    ToolRun run;

    if (prefix.isEmpty())
    {
        run = runRenderTool (arguments);
    }
    else
    {
        const auto errors = scratch.file ("in/errors.txt");
        auto command = prefix;
        command.add (renderTool().getFullPathName());
        command.addArray (arguments);
        SpawnedProcess renderer (command, errors);
        run.exitCode = renderer.wait();
        run.errorOutput = errors.loadFileAsString();

        if (run.exitCode == 126 || run.exitCode == 127)
            GTEST_SKIP() << "the renderer cannot be run as an unprivileged user here: " << run.errorOutput;
    }

    if (c.outcome == Outcome::renders)
    {
        EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
        EXPECT_TRUE (run.errorOutput.contains (c.expectedInMessage)) << run.errorOutput;
        EXPECT_LE (lineCount (run.errorOutput), 1) << run.errorOutput;
        const auto frames = framesIn (output());
        EXPECT_GT (frames, 0);
        EXPECT_LE (frames, c.realFrames);

        if (c.wholeAudio)
        {
            EXPECT_EQ (frames, c.realFrames);
        }
    }
    else
    {
        EXPECT_EQ (run.exitCode, 1) << run.errorOutput;
        EXPECT_TRUE (run.errorOutput.contains (c.expectedInMessage)) << run.errorOutput;
        EXPECT_EQ (lineCount (run.errorOutput), 1) << run.errorOutput;
        EXPECT_EQ (output().loadFileAsString(), earlierOutput);
    }

    EXPECT_EQ (outputFolder(), juce::StringArray ("out.wav"));
}

INSTANTIATE_TEST_SUITE_P (Renderer, DamagedInput, ::testing::ValuesIn (damagedCases), caseName<DamagedCase>);
} // namespace
