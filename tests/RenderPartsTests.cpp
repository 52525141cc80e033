// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's parts one by one: its command line, the riff, the plot's analysis and curve,
// and how it wraps the state chunk for each format's host.
#include "Analysis.h"
#include "Files.h"
#include "HostState.h"
#include "Options.h"
#include "RenderTestSupport.h"
#include "Riff.h"
#include "TransferCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace render = tarvik::render;
namespace host = tarvik::host;

namespace
{
// Relative paths are compared against the working directory, which is where the parser is expected
// to resolve them.
juce::File here (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

//==============================================================================
TEST (RenderOptions, DefaultsNeedOnlyAnOutput)
{
    // Only -o is given, so every other field must take the default checked below.
    const auto parsed = render::parseArguments ({ "-o", "out.wav" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;

    const auto& o = parsed.options;
    EXPECT_EQ (o.output.file, here ("out.wav"));
    EXPECT_EQ (o.input, juce::File());
    EXPECT_TRUE (o.plugin.isEmpty());
    EXPECT_EQ (o.drive, 0.5f);
    EXPECT_EQ (o.tone, 0.5f);
    EXPECT_EQ (o.level, 0.5f);
    EXPECT_TRUE (o.effectOn);
    EXPECT_FALSE (o.rate.has_value());
    EXPECT_EQ (o.blockSize, 512);
}

TEST (RenderOptions, ReadsEveryOptionInEitherSpelling)
{
    // This mixes both spellings, with the value in the next argument (--drive 0) and joined by =
    // (--tone=1). The bare in.flac is taken as the input.
    const auto parsed = render::parseArguments ({ "in.flac", "--output=out.wav", "--drive", "0", "--tone=1", "--level", "0.25",
                                                  "--off", "--block", "64", "--plot", "p.png", "--snapshot=s.png",
                                                  "--plugin", "Tarvik.lv2", "-q" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;

    const auto& o = parsed.options;
    EXPECT_EQ (o.input, here ("in.flac"));
    EXPECT_EQ (o.output.file, here ("out.wav"));
    EXPECT_EQ (o.drive, 0.0f);
    EXPECT_EQ (o.tone, 1.0f);
    EXPECT_EQ (o.level, 0.25f);
    EXPECT_FALSE (o.effectOn);
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.plot.file, here ("p.png"));
    EXPECT_EQ (o.snapshot.file, here ("s.png"));
    EXPECT_EQ (o.plugin, "Tarvik.lv2");
    EXPECT_TRUE (o.quiet);
}

TEST (RenderOptions, TakesADashAsStandardOutputForAnyOutputAndDotSlashDashAsAFile)
{
    // Each output option is tried alone beside a file output for -o. For -o itself the option
    // appears twice, and the later "-" must win.
    for (const auto* option : { "-o", "--plot", "--snapshot", "--preset-sheet" })
    {
        SCOPED_TRACE (option);
        const auto parsed = render::parseArguments ({ "-o", "out.wav", option, "-" });
        ASSERT_TRUE (parsed.ok()) << parsed.error;

        const auto& o = parsed.options;
        const auto& destination = juce::String (option) == "-o" ? o.output
                                  : juce::String (option) == "--plot" ? o.plot
                                  : juce::String (option) == "--snapshot" ? o.snapshot : o.presetSheet;
        EXPECT_TRUE (destination.standardOutput);
        EXPECT_EQ (destination.file, juce::File());
        EXPECT_EQ (destination.name(), "standard output");
    }

    // "./-" names a file called "-" in the working directory, not standard output.
    const auto parsed = render::parseArguments ({ "-o", "./-" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;
    EXPECT_FALSE (parsed.options.output.standardOutput);
    EXPECT_EQ (parsed.options.output.file, here ("-"));
}

TEST (RenderOptions, ManualPageDescribesEveryOptionTheHelpLists)
{
    // The manual page is read from the source tree, so a missing or empty file fails the test.
    const auto manual = juce::File (TARVIK_SOURCE_DIR).getChildFile ("packaging/tarvik-render.1").loadFileAsString();
    ASSERT_TRUE (manual.isNotEmpty());

    juce::StringArray options;
    // The usage text is split on spaces, newlines, commas and parentheses. Only words with a
    // leading dash and nothing but lowercase letters and dashes are kept, which drops
    // metavariables and punctuation.
    for (const auto& word : juce::StringArray::fromTokens (render::usage(), " \n,()", ""))
        if (word.startsWith ("-") && word.length() > 1 && word.containsOnly ("-abcdefghijklmnopqrstuvwxyz"))
            options.addIfNotAlreadyThere (word);

    // This guards against the filter collecting only a handful of options, which would let the
    // loop below check almost nothing.
    EXPECT_GE (options.size(), 14) << options.joinIntoString (" ");

    for (const auto& option : options)
        EXPECT_TRUE (manual.contains (option.replace ("-", "\\-"))) << option << " is not in the manual page";
}

struct RefusedArguments
{
    const char* name;
    juce::StringArray arguments;
    const char* expectedInMessage;
};

void PrintTo (const RefusedArguments& c, std::ostream* os) { *os << c.name; }

// Each entry pairs arguments that must be refused with text the message must contain. KnobEmpty
// and KnobWithUnit need the whole value to parse as a number. OutputIsInputSpelledOtherwise needs
// paths compared after ./ and .. are resolved.
const RefusedArguments refusedArguments[] = {
    { "KnobAboveRange", { "-o", "o.wav", "--drive", "1.0001" }, "--drive takes a number from 0 to 1" },
    { "KnobBelowRange", { "-o", "o.wav", "--tone", "-0.5" }, "--tone takes a number from 0 to 1" },
    { "KnobInfinite", { "-o", "o.wav", "--level", "inf" }, "--level" },
    { "KnobNaN", { "-o", "o.wav", "--level", "NaN" }, "--level" },
    { "KnobEmpty", { "-o", "o.wav", "--drive=" }, "--drive" },
    { "KnobWithUnit", { "-o", "o.wav", "--drive", "0.5dB" }, "--drive" },
    { "KnobMissingValue", { "-o", "o.wav", "--tone" }, "--tone needs a value" },
    { "BlockFractional", { "-o", "o.wav", "--block", "64.5" }, "--block" },
    { "BlockZero", { "-o", "o.wav", "--block", "0" }, "--block" },
    { "RateTooLow", { "-o", "o.wav", "--rate", "100" }, "--rate" },
    { "SwitchWithValue", { "-o", "o.wav", "--off=yes" }, "--off takes no value" },
    { "UnknownOption", { "-o", "o.wav", "--gain", "2" }, "unknown option --gain" },
    { "TwoInputs", { "a.wav", "b.wav", "-o", "o.wav" }, "more than one input" },
    { "NoOutput", { "a.wav" }, "no output" },
    { "OutputIsInput", { "a.wav", "-o", "a.wav" }, "overwrite the input" },
    { "OutputIsInputSpelledOtherwise", { "a.wav", "-o", "./x/../a.wav" }, "overwrite the input" },
    { "SnapshotIsPlot", { "-o", "o.wav", "--plot", "p.png", "--snapshot", "p.png" }, "same file" },
    { "TwoOutputsOnStandardOutput", { "-o", "-", "--plot", "-" }, "--plot and the output both go to standard output" },
};

class RenderOptionsRefusal : public ::testing::TestWithParam<RefusedArguments>
{
};

TEST_P (RenderOptionsRefusal, NamesTheProblem)
{
    const auto parsed = render::parseArguments (GetParam().arguments);
    EXPECT_FALSE (parsed.ok());
    EXPECT_TRUE (parsed.error.contains (GetParam().expectedInMessage)) << parsed.error;
    // The message must be a single line.
    EXPECT_FALSE (parsed.error.containsChar ('\n')) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P (Options, RenderOptionsRefusal, ::testing::ValuesIn (refusedArguments), tarvik::test::caseName<RefusedArguments>);

//==============================================================================
struct HeaderCase
{
    const char* name;
    int channels;
    int samples;
    double rate;
};

void PrintTo (const HeaderCase& c, std::ostream* os) { *os << c.name; }

class StreamedWavHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P (StreamedWavHeader, IsTheHeaderTheFrameworksWriterGivesAFileOfThatLength)
{
    const auto& c = GetParam();
    juce::MemoryBlock written;
    {
        // The writer is handed the stream. Leaving the inner scope destroys the writer, which lets
        // the WAV writer put the final lengths into the header before the comparison.
        auto* stream = new juce::MemoryOutputStream (written, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream, c.rate, (unsigned int) c.channels, 32, {}, 0));
        ASSERT_NE (writer, nullptr);

        juce::AudioBuffer<float> silence (c.channels, c.samples);
        silence.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, c.samples));
    }

    const auto header = render::floatWavHeader (c.rate, c.channels, c.samples);
    // The size check pins the header length: everything beyond 4 bytes per sample per channel is
    // header. For Stereo44k that is 2 × 4410 × 4 = 35280 data bytes.
    ASSERT_EQ (written.getSize(), header.getSize() + sizeof (float) * (size_t) (c.channels * c.samples));
    EXPECT_EQ (std::memcmp (written.getData(), header.getData(), header.getSize()), 0);
}

// Mono and stereo at four rates, including a single sample and an odd length.
INSTANTIATE_TEST_SUITE_P (Layouts, StreamedWavHeader,
                          ::testing::Values (HeaderCase { "Mono48k", 1, 48000, 48000.0 }, HeaderCase { "Stereo44k", 2, 4410, 44100.0 },
                                             HeaderCase { "MonoOneSample96k", 1, 1, 96000.0 },
                                             HeaderCase { "StereoOddLength22k", 2, 12345, 22050.0 }),
                          tarvik::test::caseName<HeaderCase>);

//==============================================================================
class RiffAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (RiffAtRate, IsAFewSecondsOfMonoAtDirectGuitarLevelTheSameEveryTime)
{
    const auto rate = GetParam();
    const auto riff = render::synthesiseRiff (rate);

    EXPECT_EQ (riff.getNumChannels(), 1);
    // The riff must be between 3 and 8 seconds long at every rate.
    EXPECT_GT (riff.getNumSamples() / rate, 3.0);
    EXPECT_LT (riff.getNumSamples() / rate, 8.0);
    // getMagnitude gives the peak absolute value, so the riff's peak must be 0.5.
    EXPECT_NEAR (riff.getMagnitude (0, riff.getNumSamples()), 0.5f, 1e-6f);

    const auto again = render::synthesiseRiff (rate);
    // Two renders at the same rate must match bit for bit.
    EXPECT_EQ (std::memcmp (riff.getReadPointer (0), again.getReadPointer (0), sizeof (float) * (size_t) riff.getNumSamples()), 0);
}

TEST_P (RiffAtRate, OpensOnTheLowEString)
{
    const auto rate = GetParam();
    const auto riff = render::synthesiseRiff (rate);

    // The period of the first note, by autocorrelation over 50 ms of it.
    const auto* x = riff.getReadPointer (0, (int) (0.02 * rate));
    const auto window = (int) (0.05 * rate);
    auto bestLag = 0;
    auto best = -1.0;

    // Lags from rate/120 to rate/60 samples cover 60 to 120 Hz. At 44100 Hz that is 367 to 735,
    // and E2 falls near lag 535. The farthest read, about 87 ms in, lies well inside the riff's
    // three-second minimum.
    for (auto lag = (int) (rate / 120.0); lag <= (int) (rate / 60.0); ++lag)
    {
        auto sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += (double) x[i] * x[i + lag];

        if (sum > best)
            best = sum, bestLag = lag;
    }

    EXPECT_NEAR (rate / bestLag, 82.41, 82.41 * 0.01); // E2, within a sixth of a semitone
}

INSTANTIATE_TEST_SUITE_P (Riff, RiffAtRate, ::testing::Values (44100.0, 48000.0, 96000.0));

//==============================================================================
struct SineCase
{
    int bin;
    float amplitude;
};

class SpectrumOfSine : public ::testing::TestWithParam<SineCase>
{
};

TEST_P (SpectrumOfSine, ReadsTheSinesAmplitudeAtItsBin)
{
    constexpr double rate = 48000.0;
    // Order 12 is a 4096-point transform, so getDecibels gives 2049 values from DC to Nyquist.
    constexpr int order = 12;
    const auto [bin, amplitude] = GetParam();
    render::SpectrumAverage spectrum (order);

    juce::AudioBuffer<float> signal (2, 30000);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        // The sine is placed at the frequency binFrequency reports for the bin under test. Both
        // channels carry the same signal.
        const auto value = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * spectrum.binFrequency (bin, rate) * i / rate);
        signal.setSample (0, i, value);
        signal.setSample (1, i, value);
    }

    // Fed in uneven blocks: the frames must not depend on them.
    for (int start = 0, size = 1; start < signal.getNumSamples(); start += size, size = size * 3 % 4097 + 1)
    {
        const auto length = juce::jmin (size, signal.getNumSamples() - start);
        // This buffer refers to the signal's storage at an offset instead of copying it.
        spectrum.add (juce::AudioBuffer<float> (signal.getArrayOfWritePointers(), 2, start, length));
    }

    const auto decibels = spectrum.getDecibels();
    ASSERT_EQ (decibels.size(), (size_t) (1 << order) / 2 + 1);
    // Amplitude 0.5 should read about −6.02 dB and 0.1 about −20 dB, each within 0.05 dB.
    EXPECT_NEAR (decibels[(size_t) bin], juce::Decibels::gainToDecibels (amplitude), 0.05f);
    // The level eight bins away must sit more than 60 dB below the sine's bin.
    EXPECT_LT (decibels[(size_t) bin + 8], decibels[(size_t) bin] - 60.0f) << "energy far from the sine";
}

INSTANTIATE_TEST_SUITE_P (Spectrum, SpectrumOfSine,
                          ::testing::Values (SineCase { 10, 1.0f }, SineCase { 85, 0.5f }, SineCase { 1500, 0.1f }));

TEST (WaveformEnvelope, HoldsTheRangeOfEachStretchOfTheChannelsAverage)
{
    constexpr int samples = 1000;
    // 1000 samples over 10 columns gives 100 samples per column.
    render::WaveformEnvelope envelope (samples, 10);
    juce::AudioBuffer<float> ramp (2, samples);

    for (int i = 0; i < samples; ++i)
    {
        ramp.setSample (0, i, (float) i / samples);
        ramp.setSample (1, i, (float) i / samples + 1.0f); // the average is i / samples + 0.5
    }

    // The split at 333 falls inside column 3 (samples 300 to 399), so a column must gather its
    // range across two add calls.
    envelope.add (juce::AudioBuffer<float> (ramp.getArrayOfWritePointers(), 2, 0, 333));
    envelope.add (juce::AudioBuffer<float> (ramp.getArrayOfWritePointers(), 2, 333, samples - 333));

    const auto& columns = envelope.getColumns();
    ASSERT_EQ (columns.size(), 10u);

    for (size_t column = 0; column < columns.size(); ++column)
    {
        // Column k spans samples 100k to 100k + 99, so its range runs from k/10 + 0.5 to (100k +
        // 99)/1000 + 0.5. Column 0, for example, runs from 0.5 to 0.599.
        EXPECT_FLOAT_EQ (columns[column].getStart(), (float) column / 10.0f + 0.5f);
        EXPECT_FLOAT_EQ (columns[column].getEnd(), (float) (column * 100 + 99) / samples + 0.5f);
    }
}

//==============================================================================
struct CurveCase
{
    float drive, level, bias, input, expected;
};

class StaticCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (StaticCurve, FollowsTheChainsMemorylessStagesByTheControlLaws)
{
    const auto c = GetParam();
    // true switches the effect on, and the last argument is the bias the curve uses.
    const auto curve = render::TransferCurve::forControls (c.drive, c.level, true, c.bias);
    // With drive 0, g = 1, so the first case is 0.99 × tanh(0.5) + 0.01 × 0.5 = 0.4574960 + 0.005
    // = 0.4624960. Drive 1 gives g ≈ 251.19 and tanh near 1, so the dry share, 0.01 × 125.59,
    // lifts the output to 2.2459. Subtracting tanh(bias) maps input 0 to 0.
    EXPECT_NEAR (curve (c.input), c.expected, 2e-6f);
}

// Worked out by hand: level × (0.99 × (tanh(g·x + bias) − tanh(bias)) + 0.01 × g·x), g = 10^(48·drive/20).
INSTANTIATE_TEST_SUITE_P (Curve, StaticCurve,
                          ::testing::Values (CurveCase { 0.0f, 1.0f, 0.0f, 0.5f, 0.4624960f },
                                             CurveCase { 1.0f, 1.0f, 0.0f, 0.5f, 2.2459432f },    // the dry share dominates
                                             CurveCase { 0.5f, 0.5f, 0.08f, 0.1f, 0.4291910f },   // the bias bends the halves
                                             CurveCase { 0.5f, 0.5f, 0.08f, -0.1f, -0.4959243f }, // unequally
                                             CurveCase { 0.25f, 1.0f, 0.08f, 0.0f, 0.0f }));

TEST (StaticCurve, IsTheIdentityWithTheSwitchOff)
{
    // With the switch off, drive, level and bias must leave no trace, and each input comes back
    // exactly.
    const auto curve = render::TransferCurve::forControls (1.0f, 0.2f, false, 0.08f);

    for (const auto x : { -1.0f, -0.3f, 0.0f, 0.7f })
        EXPECT_EQ (curve (x), x);
}

struct WarmUpCase
{
    double rate;
    juce::int64 blocks;
    float expectedBias;
};

class BiasAfterBlocks : public ::testing::TestWithParam<WarmUpCase>
{
};

TEST_P (BiasAfterBlocks, MatchesTheWarmUpOfAFreshInstance)
{
    const auto c = GetParam();
    // The bias grows 0.8/rate per block up to 0.08. So 2400 blocks at 48 kHz give 0.04, and 2^40
    // blocks stay held at 0.08.
    EXPECT_NEAR (render::biasAfterBlocks (c.rate, c.blocks), c.expectedBias, 1e-7f);
}

INSTANTIATE_TEST_SUITE_P (Curve, BiasAfterBlocks,
                          ::testing::Values (WarmUpCase { 44100.0, 0, 0.0f }, WarmUpCase { 44100.0, 1, 0.8f / 44100.0f },
                                             WarmUpCase { 48000.0, 2400, 0.04f }, WarmUpCase { 44100.0, 4410, 0.08f },
                                             WarmUpCase { 96000.0, (juce::int64) 1 << 40, 0.08f }));

//==============================================================================
TEST (StateChunk, HoldsTheFourControlsAsLittleEndianFloats)
{
    const unsigned char expected[] = { 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F,
                                       0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00 };
    // The expected value is fixed bytes rather than floats copied from memory, so the chunk's
    // layout is pinned whatever the machine's byte order.
    EXPECT_EQ (host::makeStateChunk (0.25f, 0.75f, 1.0f, false), juce::MemoryBlock (expected, sizeof (expected)));
}

TEST (HostState, Vst3StateCarriesTheChunkAsTheComponentsBytes)
{
    const auto chunk = host::makeStateChunk (0.1f, 0.2f, 0.3f, true);
    const auto hostState = host::vst3HostStateForChunk (chunk);

    ASSERT_GT (hostState.getSize(), 8u);
    // The VST3 state must begin with the "VC2!" marker and give the chunk back unchanged. Bytes
    // without the marker give an empty block.
    EXPECT_EQ (std::memcmp (hostState.getData(), "VC2!", 4), 0);
    EXPECT_EQ (host::vst3ComponentBytes (hostState), chunk);
    EXPECT_TRUE (host::vst3ComponentBytes (juce::MemoryBlock ("junk", 4)).isEmpty());
}

TEST (HostState, Lv2StateGetsTheChunkAndKeepsItsPortValues)
{
    // As the framework's LV2 host writes it for this plug-in (defaults, Bypass off).
    const juce::String hostState = "<https://www.quillfen.com/plugins/tarvik/savedState>\n"
                                   "\ta pset:Preset ;\n"
                                   "\tlv2:appliesTo <https://www.quillfen.com/plugins/tarvik> ;\n"
                                   "\tlv2:port [\n\t\tlv2:symbol \"enabled\" ;\n\t\tpset:value 0.0\n\t] ;\n"
                                   "\tstate:state [\n"
                                   "\t\t<https://www.quillfen.com/plugins/tarvik:StateString> \"16.....+....7C...vO...f+.\"\n"
                                   "\t] .\n";
    // These controls differ from the defaults in hostState, so a replaced chunk can be told apart
    // from the original one.
    const auto chunk = host::makeStateChunk (0.25f, 0.75f, 1.0f, false);

    const auto withChunk = host::lv2HostStateWithChunk (hostState, chunk);
    EXPECT_EQ (host::lv2PluginBytes (withChunk), chunk);
    EXPECT_TRUE (withChunk.contains ("pset:value 0.0")) << "Bypass, held as a port value, stays as it was";
    // Reading the untouched host state gives the default controls with the effect on.
    EXPECT_EQ (host::lv2PluginBytes (hostState), host::makeStateChunk (0.5f, 0.5f, 0.5f, true));

    // A preset without a state section yields an empty string rather than a guess at where the
    // chunk belongs.
    EXPECT_TRUE (host::lv2HostStateWithChunk ("<x> a pset:Preset .", chunk).isEmpty());
}
} // namespace
