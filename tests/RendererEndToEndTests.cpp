// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-render run as a child process, as a user runs it: its output through the built VST3 and
// LV2 binaries against the plug-in code linked in-process, and its refusals of bad input.
#include "HostState.h"
#include "RenderTestSupport.h"
#include "Riff.h"
#include "TestHosting.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvik::test;

namespace
{
// Each format reaches the renderer differently: vst3 and lv2 pass the bundle's own path to
// --plugin, while lv2Uri passes the plug-in's URI and points the child's LV2_PATH at the directory
// holding the built LV2 bundle.
enum class Format { vst3, lv2, lv2Uri };   // lv2Uri: the built LV2 found by its URI through LV2_PATH
// With riff, no input file is written: the renderer is given only --rate, and the reference input
// comes from synthesiseRiff at that rate. The other two write testSignal to a 32-bit float WAV or
// a 24-bit FLAC.
enum class Source { riff, wavFloat, flac24 };

// One rendering to compare. The same drive, tone, level and switch values go both to the
// renderer's command line and into the state chunk that the in-process reference processor
// restores.
struct MatchCase
{
    const char* name;
    Format format;
    Source source;
    float drive, tone, level;
    bool effectOn;
    // For the riff this is sent as --rate. For files it is the file's own rate. Either way the
    // rendered file must come back at exactly this rate.
    double rate;
    int blockSize;
    // Ignored for the riff, whose channel count comes from synthesiseRiff.
    int channels;             // of the input file; the riff is mono
    // Sets the sample count as (int) (seconds * rate). For example, Vst3StereoFloatWav has 1.5 ×
    // 44100 = 66150 samples; in blocks of 64 that is 1033 full blocks and a last block of 38.
    double seconds = 1.5;     // of the input file
};

// Lets googletest print a failing parameter by its case name rather than as raw bytes.
void PrintTo (const MatchCase& c, std::ostream* os) { *os << c.name; }

// Odd block sizes leave a short last block; block size 1 takes one warm-up step per sample.
const MatchCase matchCases[] = {
    { "Vst3RiffAtDefaults", Format::vst3, Source::riff, 0.5f, 0.5f, 0.5f, true, 48000.0, 512, 1 },
    { "Vst3RiffAt44k", Format::vst3, Source::riff, 0.8f, 0.3f, 0.7f, true, 44100.0, 256, 1 },
    { "Vst3StereoFloatWav", Format::vst3, Source::wavFloat, 0.9f, 0.2f, 0.8f, true, 44100.0, 64, 2 },
    { "Vst3MonoFlacOddBlocks", Format::vst3, Source::flac24, 0.1f, 1.0f, 1.0f, true, 96000.0, 1000, 1 },
    { "Vst3KnobExtremesBlockOfOne", Format::vst3, Source::wavFloat, 1.0f, 0.0f, 1.0f, true, 48000.0, 1, 2, 0.25 },
    { "Vst3SwitchOff", Format::vst3, Source::wavFloat, 0.9f, 0.5f, 0.3f, false, 48000.0, 512, 2 },
    { "Lv2RiffAtDefaults", Format::lv2, Source::riff, 0.5f, 0.5f, 0.5f, true, 48000.0, 512, 1 },
    { "Lv2StereoFloatWav", Format::lv2, Source::wavFloat, 0.9f, 0.2f, 0.8f, true, 44100.0, 64, 2 },
    { "Lv2MonoFlacOddBlocks", Format::lv2, Source::flac24, 0.1f, 1.0f, 1.0f, true, 96000.0, 1000, 1 },
    { "Lv2SwitchOff", Format::lv2, Source::wavFloat, 0.9f, 0.5f, 0.3f, false, 48000.0, 512, 2 },
    { "Lv2UriRiffAt44k", Format::lv2Uri, Source::riff, 0.8f, 0.3f, 0.7f, true, 44100.0, 256, 1 },
};

// Empty fixture, needed only so that TEST_P can take MatchCase parameters.
class RendererOutput : public ::testing::TestWithParam<MatchCase>
{
};

// Runs the built renderer, reads what it wrote, and demands the exact samples that the linked
// processor gives for the same input, state and block size.
TEST_P (RendererOutput, EqualsTheLinkedProcessorBitForBit)
{
    const auto& c = GetParam();
    ScratchDirectory scratch;
    const auto output = scratch.file ("out.wav");

    // Both LV2 formats start from the same built LV2 bundle; lv2Uri uses only its parent
    // directory.
    const auto bundle = c.format == Format::vst3 ? builtVst3Bundle() : builtLv2Bundle();
    juce::StringArray arguments, environment;
    // --quiet comes before --plugin, whose value is appended next.
    arguments.addArray ({ "-o", output.getFullPathName(), "--quiet", "--plugin" });

    if (c.format == Format::lv2Uri)
    {
        // The lookup by URI only finds the build if LV2_PATH names the directory that holds
        // Tarvik.lv2, not the bundle itself.
        arguments.add (JucePlugin_LV2URI);
        environment.add ("LV2_PATH=" + bundle.getParentDirectory().getFullPathName());
    }
    else
    {
        arguments.add (bundle.getFullPathName());
    }

    // These are the same float values later handed to makeStateChunk, so both sides are set from
    // one source.
    arguments.addArray ({ "--drive", juce::String (c.drive), "--tone", juce::String (c.tone), "--level", juce::String (c.level) });
    arguments.addArray ({ "--block", juce::String (c.blockSize) });

    // The flag is added only for the cases with the switch off.
    if (! c.effectOn)
        arguments.add ("--off");

    juce::AudioBuffer<float> input;

    if (c.source == Source::riff)
    {
        arguments.addArray ({ "--rate", juce::String (c.rate) });
        input = tarvik::render::synthesiseRiff (c.rate);
    }
    else
    {
        const auto file = scratch.file (c.source == Source::flac24 ? "in.flac" : "in.wav");
        // The file is written at the case's rate, with the case's channel count.
        writeAudioFile (file, testSignal (c.channels, (int) (c.seconds * c.rate), c.rate), c.rate,
                        c.source == Source::flac24 ? "flac" : "wav");
        arguments.add (file.getFullPathName());
        input = readAudioFile (file); // as the renderer sees it, after the file's own quantisation
    }

    // ASSERT rather than EXPECT: with a non-zero exit there is no output file to read, and the
    // child's stderr is shown instead.
    const auto run = runRenderTool (arguments, environment);
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;

    double outputRate = 0.0;
    const auto rendered = readAudioFile (output, &outputRate);
    EXPECT_EQ (outputRate, c.rate);

    // The reference runs in blocks of the same size the renderer was given with --block, so both
    // sides see the same short last block.
    const auto chunk = tarvik::host::makeStateChunk (c.drive, c.tone, c.level, c.effectOn);
    EXPECT_TRUE (identicalSamples (processWithLinkedProcessor (input, chunk, c.rate, c.blockSize), rendered));

    // With the switch off, the rendered file must also equal the input itself, not just the
    // reference processor's output.
    if (! c.effectOn)
    {
        EXPECT_TRUE (identicalSamples (input, rendered)) << "the switch off passes audio untouched";
    }
}

// Each instance is named after its case's name field, so a failure reads as
// Formats/RendererOutput.EqualsTheLinkedProcessorBitForBit/Lv2SwitchOff.
INSTANTIATE_TEST_SUITE_P (Formats, RendererOutput, ::testing::ValuesIn (matchCases), caseName<MatchCase>);

// One second of stereo at 22050 Hz. The out subdirectory is not made beforehand, so all three
// files land where no directory existed yet.
TEST (RendererOutput, LeavesAFloatWavAtTheInputsRateWithAPlotAndAnEditorPictureBesideIt)
{
    ScratchDirectory scratch;
    const auto input = scratch.file ("in.wav");
    writeAudioFile (input, testSignal (2, 22050, 22050.0), 22050.0, "wav");

    const auto run = runRenderTool ({ input.getFullPathName(), "-o", scratch.file ("out/render.wav").getFullPathName(),
                                      "--plot", scratch.file ("out/render.png").getFullPathName(),
                                      "--snapshot", scratch.file ("out/editor.png").getFullPathName(), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    // With --quiet, a successful run leaves stderr empty.
    EXPECT_TRUE (run.errorOutput.isEmpty()) << run.errorOutput;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The file header is read directly, rather than through readAudioFile, so that its bit depth
    // and float flag can be checked: 32-bit float, and 22050 frames, as long as the input.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (scratch.file ("out/render.wav")));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 22050);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    // Only that the plot and the editor picture each decode to a non-empty image; their content is
    // not examined.
    for (const auto* picture : { "out/render.png", "out/editor.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (scratch.file (picture));
        EXPECT_GT (image.getWidth(), 0) << picture;
        EXPECT_GT (image.getHeight(), 0) << picture;
    }
}

// A full copy of the built bundle sits under a fake HOME, in its .lv2 directory, where an LV2
// search would find it. No input file is given, so the renderer works on its built-in riff.
TEST (RendererOutput, TakesTheBuiltLv2EvenWithACopyInstalledUnderHome)
{
    ScratchDirectory scratch;
    const auto home = scratch.file ("home");
    ASSERT_TRUE (builtLv2Bundle().copyDirectoryTo (home.getChildFile (".lv2/Tarvik.lv2")));

    // The renderer refuses to go on when a shared library from elsewhere answers for the bundle.
    const auto run = runRenderTool ({ "-o", scratch.file ("out.wav").getFullPathName(), "--quiet",
                                      "--plugin", builtLv2Bundle().getFullPathName() },
                                    { "HOME=" + home.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.errorOutput;
}

// Each list must print the version text on stdout, exit with 0 and create no output file, even
// where -o is given or where an out-of-range --drive and an unknown --gain would otherwise be
// refused.
TEST (RendererVersion, PrintsVersionCopyrightAndLicenceAndDoesNothingElse)
{
    ScratchDirectory scratch;
    const auto output = scratch.file ("out.wav").getFullPathName();
    // Alone, beside arguments that would render, and beside arguments that would be refused.
    const juce::StringArray argumentLists[] = { { "--version" }, { "-o", output, "--version" },
                                                { "--drive", "7", "--version", "--gain" } };

    for (const auto& arguments : argumentLists)
    {
        juce::ChildProcess child;
        juce::StringArray command { renderTool().getFullPathName() };
        command.addArray (arguments);
        // Only stdout is captured here; runRenderTool is not used because it discards stdout.
        ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut));
        const auto printed = child.readAllProcessOutput();

        EXPECT_EQ (child.getExitCode(), 0u) << arguments.joinIntoString (" ");
        // The version macro is pasted into the literal, so the first line must match the built
        // version exactly.
        EXPECT_TRUE (printed.startsWith ("tarvik-render (Tarvik) " JucePlugin_VersionString "\n")) << printed;
        EXPECT_TRUE (printed.contains ("Copyright (C) 2026 Quillfen")) << printed;
        EXPECT_TRUE (printed.contains ("GPL-3.0-or-later") && printed.contains ("NO WARRANTY")) << printed;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

//==============================================================================
struct ErrorCase
{
    const char* name;
    // Replaced with the scratch directory's full path just before the run, so each case can name
    // the files made in SetUp.
    std::vector<juce::String> arguments;   // "{dir}" stands for the scratch directory
    const char* expectedInMessage;
};

void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Each case relies on something SetUp made: in.wav, link.wav, garbage.wav, the sub directory or
// the two broken bundles.
const ErrorCase errorCases[] = {
    { "MissingInputFile", { "{dir}/missing.wav", "-o", "{dir}/out.wav" }, "not found" },
    { "InputThatIsNotAudio", { "{dir}/garbage.wav", "-o", "{dir}/out.wav" }, "cannot read" },
    { "InputThatIsADirectory", { "{dir}/sub", "-o", "{dir}/out.wav" }, "directory" },
    { "DriveAboveOne", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--drive", "1.5" }, "--drive" },
    { "ToneNotANumber", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--tone", "bright" }, "--tone" },
    { "LevelBelowZero", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--level", "-0.1" }, "--level" },
    { "DriveNotANumberAtAll", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--drive", "nan" }, "--drive" },
    { "KnobWithTrailingText", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--level=0.5dB" }, "--level" },
    { "KnobWithoutValue", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--drive" }, "needs a value" },
    { "OutputIsTheInput", { "{dir}/in.wav", "-o", "{dir}/in.wav" }, "overwrite the input" },
    { "OutputIsTheInputByAnotherPath", { "{dir}/in.wav", "-o", "{dir}/sub/../in.wav" }, "overwrite the input" },
    { "OutputIsTheInputThroughALink", { "{dir}/link.wav", "-o", "{dir}/in.wav" }, "overwrite the input" },
    { "PlotIsTheInput", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plot", "{dir}/in.wav" }, "overwrite the input" },
    { "PlotIsTheOutput", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plot", "{dir}/out.wav" }, "same file" },
    { "OutputWhereNoFileCanBe", { "{dir}/in.wav", "-o", "{dir}/garbage.wav/out.wav" }, "cannot write" },
    { "PlotWhereNoFileCanBe", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plot", "{dir}/garbage.wav/p.png" }, "cannot write" },
    { "PluginMissing", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plugin", "{dir}/Missing.vst3" }, "not found" },
    { "Lv2UriNotInstalled", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plugin", "https://example.invalid/none" },
      "no LV2 bundle for https://example.invalid/none in " },
    { "PluginNotABundle", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plugin", "{dir}/in.wav" }, "not a VST3 bundle or LV2 bundle" },
    { "Vst3ThatDoesNotLoad", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plugin", "{dir}/Broken.vst3" }, "Broken.vst3" },
    { "Lv2ThatDoesNotLoad", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--plugin", "{dir}/Broken.lv2" }, "Broken.lv2" },
    { "UnknownOption", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--gain", "3" }, "unknown option" },
    { "NoOutput", { "{dir}/in.wav" }, "no output" },
    { "BlockOfNoSamples", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--block", "0" }, "--block" },
    { "RateOtherThanTheInputFiles", { "{dir}/in.wav", "-o", "{dir}/out.wav", "--rate", "44100" }, "--rate" },
};

class RendererRefusal : public ::testing::TestWithParam<ErrorCase>
{
protected:
    // Runs before every case, in a fresh scratch directory. in.wav is 0.1 s of mono at 48000 Hz
    // (4800 samples), which is why --rate 44100 is a mismatch. garbage.wav is text that only
    // begins like a WAV, and as a plain file nothing can be made beneath it. out.wav already holds
    // text, so a refusal must leave an earlier render exactly as it was.
    void SetUp() override
    {
        writeAudioFile (scratch.file ("in.wav"), testSignal (1, 4800, 48000.0), 48000.0, "wav");
        scratch.file ("in.wav").createSymbolicLink (scratch.file ("link.wav"), true);
        scratch.file ("garbage.wav").replaceWithText ("RIFF, but not really");
        scratch.file ("out.wav").replaceWithText ("an earlier render, to be kept");
        scratch.file ("sub").createDirectory();

        // Bundles of the right shape holding no working plug-in.
        scratch.file ("Broken.vst3/Contents/x86_64-linux/Broken.so").create();
        // create() has already made the Contents/x86_64-linux directories. This replaces the empty
        // file with text, so the bundle has the right layout but no loadable library.
        scratch.file ("Broken.vst3/Contents/x86_64-linux/Broken.so").replaceWithText ("not a shared library");
        scratch.file ("Broken.lv2").createDirectory();
        // The manifest names libBroken.so, a binary the bundle does not contain.
        scratch.file ("Broken.lv2/manifest.ttl").replaceWithText (
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "<https://example.invalid/broken>\n\ta lv2:Plugin ;\n\tlv2:binary <libBroken.so> .\n");
    }

    /** Every file in the scratch directory with its content. */
    std::map<juce::String, juce::MemoryBlock> contents() const
    {
        std::map<juce::String, juce::MemoryBlock> result;

        // Recursive and files only, so directories are not listed; any file added, removed or
        // changed shows up as a different key or different bytes.
        for (const auto& entry : juce::RangedDirectoryIterator (scratch.directory, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            // The key is the path relative to the scratch directory, so the before and after maps
            // line up entry by entry.
            result[entry.getFile().getRelativePathFrom (scratch.directory)] = bytes;
        }

        return result;
    }

    ScratchDirectory scratch;
};

TEST_P (RendererRefusal, ExplainsInOneLineExitsNonZeroAndWritesNothing)
{
    // --quiet comes first, so any text on stderr is the refusal alone.
    juce::StringArray arguments { "--quiet" };

    for (const auto& argument : GetParam().arguments)
        arguments.add (argument.replace ("{dir}", scratch.directory.getFullPathName()));

    // The snapshot is taken after SetUp, so every file it made is part of what must stay
    // untouched.
    const auto before = contents();
    const auto run = runRenderTool (arguments);

    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.errorOutput.startsWith ("tarvik-render: ")) << run.errorOutput;
    EXPECT_TRUE (run.errorOutput.endsWithChar ('\n')) << run.errorOutput;
    // With the trailing newline trimmed, no newline may remain, so the message is exactly one
    // line.
    EXPECT_EQ (run.errorOutput.trimEnd().indexOfChar ('\n'), -1) << "one line only:\n" << run.errorOutput;
    EXPECT_TRUE (run.errorOutput.contains (GetParam().expectedInMessage)) << run.errorOutput;
    // Map equality compares every path together with its MemoryBlock content.
    EXPECT_TRUE (contents() == before) << "a file was written, changed or removed";
}

INSTANTIATE_TEST_SUITE_P (BadInput, RendererRefusal, ::testing::ValuesIn (errorCases), caseName<ErrorCase>);
} // namespace
