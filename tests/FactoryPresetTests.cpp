// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets as hosts meet them: each VST3 preset file loaded into the built VST3
// through the framework's hosting, as a host's preset browser loads it; and tarvik-render's
// --preset, which reads the same files.
#include "FactoryPresets.h"
#include "HostState.h"
#include "Render.h"
#include "RenderTestSupport.h"
#include "TestHosting.h"
#include "Vst3PresetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace tarvik;
using tarvik::test::caseName;

namespace juce
{
// Googletest finds this overload through argument-dependent lookup, so a failed comparison of two
// MemoryBlocks prints their bytes as hex.
inline void PrintTo (const MemoryBlock& block, std::ostream* os) { *os << juce::String::toHexString (block.getData(), (int) block.getSize()); }
} // namespace juce

namespace
{
// Every hosted instance and every linked-processor comparison below uses this rate and block size,
// so the two renders of a preset see the same block boundaries.
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
// The audio module's class ID as the VST3 preset header spells it.
constexpr auto audioModuleClassId = "ABCDEF019182FAEB4D616E7541776867";

// Uses the preset's display name as it stands, not its slug. The string_view is passed with its
// size because it need not be null-terminated.
juce::File presetFile (std::string_view name)
{
    return juce::File (TARVIK_VST3_PRESETS).getChildFile (juce::String (name.data(), name.size()) + ".vstpreset");
}

// A file that cannot be read fails the current test but still returns an empty block, which the
// later assertions then refuse.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// The plug-in's settings for one preset. A preset file's component state must begin with these
// bytes, and a loaded instance must report them.
juce::MemoryBlock chunkOf (const presets::FactoryPreset& preset)
{
    return host::makeStateChunk (preset.drive, preset.tone, preset.level, preset.effectOn);
}

/** The plug-in's 16-byte settings as the hosted instance reports them. */
juce::MemoryBlock reportedSettings (juce::AudioPluginInstance& plugin)
{
    // Only the first 16 bytes are compared. If the host returns fewer, the block stays shorter and
    // differs from any chunk, rather than being read past its end.
    auto bytes = host::hostedPluginBytes (plugin);
    bytes.setSize (juce::jmin ((size_t) 16, bytes.getSize()));
    return bytes;
}

/** The built VST3, prepared for stereo, its settings cleared so that a preset has to set them. */
std::unique_ptr<juce::AudioPluginInstance> clearedVst3()
{
    // An empty string from prepareForRender means success. Zero knobs with the effect off are set
    // first, so a matching report afterwards comes from the preset just loaded rather than from
    // defaults.
    auto plugin = test::loadBuiltVst3 (rate, blockSize);
    if (plugin != nullptr)
    {
        EXPECT_EQ (render::prepareForRender (*plugin, 2, rate, blockSize, host::makeStateChunk (0, 0, 0, false)), "");
    }
    return plugin;
}

// Pairs a preset with a name googletest accepts for a parameterised case.
struct PresetCase
{
    presets::FactoryPreset preset;
    std::string name;
};

std::vector<PresetCase> presetCases()
{
    std::vector<PresetCase> cases;
    for (const auto& preset : presets::factoryPresets())
    {
        // Hyphens in the slug become underscores, because googletest case names may hold only
        // letters, digits and underscores.
        auto name = presets::slugOf (preset.name);
        std::replace (name.begin(), name.end(), '-', '_');
        cases.push_back ({ preset, name });
    }
    return cases;
}

// Prints only the name, so a failing case is listed by its preset rather than by its whole struct.
void PrintTo (const PresetCase& c, std::ostream* os) { *os << c.name; }

class Vst3FactoryPreset : public ::testing::TestWithParam<PresetCase>
{
};
} // namespace

// Both the display names and their slugs must be unique: two names that differ only in a way the
// slug drops would map to the same case name.
TEST (FactoryPresetTable, NamesAreUniqueAndKnobsInRange)
{
    std::set<std::string> names, slugs;

    for (const auto& preset : presets::factoryPresets())
    {
        EXPECT_TRUE (names.insert (std::string (preset.name)).second) << preset.name;
        EXPECT_TRUE (slugs.insert (presets::slugOf (preset.name)).second) << preset.name;

        // The switch is a bool and needs no range check; the three knobs must each lie in 0 to 1.
        for (const auto value : { preset.drive, preset.tone, preset.level })
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << preset.name;
    }

    // The table must hold six to eight presets; the damage tests below also depend on it holding
    // at least two.
    EXPECT_GE (names.size(), 6u);
    EXPECT_LE (names.size(), 8u);
}

TEST (Vst3FactoryPresetFiles, FolderHoldsExactlyOneFilePerPreset)
{
    juce::StringArray expected, found;

    for (const auto& preset : presets::factoryPresets())
        expected.add (presetFile (preset.name).getFileName());

    // Lists files and directories without recursing, so a stray file or subfolder in the preset
    // folder also makes the lists differ.
    for (const auto& file : juce::File (TARVIK_VST3_PRESETS).findChildFiles (juce::File::findFilesAndDirectories, false))
        found.add (file.getFileName());

    // Both lists are sorted case-sensitively, so neither the table's order nor the directory's
    // listing order matters.
    expected.sort (false);
    found.sort (false);
    EXPECT_EQ (found, expected);
}

TEST_P (Vst3FactoryPreset, FileNamesTheAudioModuleAndCarriesComponentStateAndName)
{
    const auto& preset = GetParam().preset;
    const auto file = bytesOf (presetFile (preset.name));
    const auto layout = host::readPresetFileLayout (file);
    ASSERT_TRUE (layout.has_value());

    // The header's class ID is compared as text against the audio module's.
    EXPECT_EQ (layout->classId, audioModuleClassId);

    // The component state: the plug-in's chunk, then the framework's 60-byte trailer.
    const auto* component = layout->find ("Comp");
    ASSERT_NE (component, nullptr);
    // The component state is the plug-in's 16-byte chunk followed by the 60-byte trailer.
    ASSERT_EQ (component->size, 16 + 60);
    EXPECT_EQ (juce::MemoryBlock (file.begin() + component->offset, 16), chunkOf (preset));
    // The trailer's last 15 bytes spell the 15-character marker.
    EXPECT_EQ (juce::String (file.begin() + component->offset + component->size - 15, 15), "JUCEPrivateData");

    const auto* info = layout->find ("Info");
    ASSERT_NE (info, nullptr);
    // The Info chunk is XML. Its Attr elements are gathered into id/value pairs, so a missing
    // attribute reads as empty and fails the checks below.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (file.begin() + info->offset, (int) info->size));
    ASSERT_NE (xml, nullptr);
    juce::StringPairArray attributes;
    for (const auto* attribute : xml->getChildWithTagNameIterator ("Attr"))
        attributes.set (attribute->getStringAttribute ("id"), attribute->getStringAttribute ("value"));
    EXPECT_EQ (attributes["Name"], juce::String (preset.name.data(), preset.name.size()));
    EXPECT_EQ (attributes["PlugInName"], "Tarvik");
    EXPECT_EQ (attributes["MediaType"], "VstPreset");
}

TEST_P (Vst3FactoryPreset, LoadedAsAHostLoadsItGivesItsSettingsAndTheLinkedProcessorsSound)
{
    const auto& preset = GetParam().preset;
    auto plugin = clearedVst3();
    ASSERT_NE (plugin, nullptr);

    // The preset is applied as whole file bytes, as a host's browser hands them over, to an
    // instance whose settings were first cleared.
    ASSERT_TRUE (host::applyVst3Preset (*plugin, bytesOf (presetFile (preset.name))));
    EXPECT_EQ (reportedSettings (*plugin), chunkOf (preset));

    // 12000 stereo frames at 48 kHz is a quarter second. The hosted render must match, sample for
    // sample, the linked processor given the preset's chunk.
    const auto input = test::testSignal (2, 12000, rate);
    const auto output = render::renderBuffer (*plugin, input, blockSize);
    EXPECT_TRUE (test::identicalSamples (test::processWithLinkedProcessor (input, chunkOf (preset), rate, blockSize), output));
}

INSTANTIATE_TEST_SUITE_P (EachPreset, Vst3FactoryPreset, ::testing::ValuesIn (presetCases()), caseName<PresetCase>);

//==============================================================================
namespace
{
// A named way of spoiling a valid preset file in place.
struct DamageCase
{
    std::string name;
    std::function<void (juce::MemoryBlock&)> damage;
};

// Overwrites `size` bytes at `offset`, leaving the rest of the loaded file as it was.
void putAt (juce::MemoryBlock& bytes, size_t offset, const void* data, size_t size)
{
    bytes.copyFrom (data, (int) offset, size);
}

// Each case spoils a copy of the last preset's file. A header is 48 bytes; bytes 8 to 39 hold the
// class ID and bytes 40 to 47 the chunk list's offset.
const std::vector<DamageCase> damageCases {
    { "empty", [] (auto& b) { b.setSize (0); } },
    { "header_only", [] (auto& b) { b.setSize (48); } },
    { "list_cut_before_its_entries", [] (auto& b)
      {
          // Reads the list offset and cuts just past the list's 8-byte start, before any entry. An
          // offset of 1000, for example, leaves 1008 bytes.
          juce::int64 at = 0;
          std::memcpy (&at, b.begin() + 40, 8);
          b.setSize ((size_t) at + 8);
      } },
    { "not_a_vst3_preset", [] (auto& b) { putAt (b, 0, "RIFF", 4); } },
    { "another_plugins_class_id", [] (auto& b) { putAt (b, 8, "00000000000000000000000000000000", 32); } },
    { "list_offset_past_the_end", [] (auto& b) { const juce::int64 at = 1 << 30; putAt (b, 40, &at, 8); } },
    { "list_offset_negative", [] (auto& b) { const juce::int64 at = -8; putAt (b, 40, &at, 8); } },
    { "list_tag_overwritten", [] (auto& b)
      {
          // Finds the list through the header offset and spoils only its four-byte tag.
          juce::int64 at = 0;
          std::memcpy (&at, b.begin() + 40, 8);
          putAt (b, (size_t) at, "Lxst", 4);
      } },
};

void PrintTo (const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedVst3Preset : public ::testing::TestWithParam<DamageCase>
{
};
} // namespace

// Loading a damaged file must fail without touching settings that an earlier good load set.
TEST_P (DamagedVst3Preset, IsRefusedAndLeavesThePreviousSettings)
{
    const auto& presets = presets::factoryPresets();
    auto plugin = clearedVst3();
    ASSERT_NE (plugin, nullptr);
    // presets[1] and presets.back() differ as long as the table holds two or more presets, so a
    // report of presets[1]'s chunk shows that nothing from the damaged file got in.
    ASSERT_TRUE (host::applyVst3Preset (*plugin, bytesOf (presetFile (presets[1].name))));

    auto damaged = bytesOf (presetFile (presets.back().name));
    GetParam().damage (damaged);

    EXPECT_FALSE (host::applyVst3Preset (*plugin, damaged));
    EXPECT_EQ (reportedSettings (*plugin), chunkOf (presets[1]));
}

INSTANTIATE_TEST_SUITE_P (Table, DamagedVst3Preset, ::testing::ValuesIn (damageCases), caseName<DamageCase>);

// The host's reader (the VST3 SDK's) takes a chunk list cut short after its first whole entry,
// the component state's: a file cut there still holds that state whole, and loads. Cut anywhere
// before, a file is refused; in no case does the plug-in get part of a state.
TEST (DamagedVst3Preset, EveryTruncationIsRefusedOrGivesTheWholeStateNeverPartOfIt)
{
    // Checks every length from 0 up to one byte short of the whole file.
    const auto& presets = presets::factoryPresets();
    auto plugin = clearedVst3();
    ASSERT_NE (plugin, nullptr);

    const auto whole = bytesOf (presetFile (presets.back().name));
    const auto layout = host::readPresetFileLayout (whole);
    ASSERT_TRUE (layout.has_value());
    // The cut-off point below assumes the first list entry is the component state.
    ASSERT_EQ (layout->chunks.front().id, "Comp");
    // The list's 8-byte start and then one 20-byte entry. With the list at offset 1000, lengths up
    // to 1027 must be refused and 1028 onward must load.
    const auto firstEntryEnd = (size_t) layout->listOffset + 8 + 20;

    for (size_t length = 0; length < whole.getSize(); ++length)
    {
        // Reloaded on each pass so that a successful load on an earlier pass cannot make a later
        // refusal look right. ASSERT stops the loop at the first failure.
        ASSERT_TRUE (host::applyVst3Preset (*plugin, bytesOf (presetFile (presets[1].name))));

        const juce::MemoryBlock truncated (whole.getData(), length);
        const auto loaded = host::applyVst3Preset (*plugin, truncated);
        EXPECT_EQ (loaded, length >= firstEntryEnd) << length << " bytes";
        // Whatever the outcome, the reported settings must be one preset's whole chunk, never a
        // mixture.
        ASSERT_EQ (reportedSettings (*plugin), chunkOf (loaded ? presets.back() : presets[1])) << length << " bytes";
    }
}

//==============================================================================
namespace
{
// exitCode stays -1 when the process could not be started. errorOutput is never filled here.
struct RenderOutcome
{
    int exitCode = -1;
    juce::String standardOutput, errorOutput;
};

// Captures only standard output, for commands whose answer is printed there. The child gets up to
// 120 seconds to exit after its output has been read.
RenderOutcome runRender (const juce::StringArray& arguments)
{
    juce::ChildProcess child;
    juce::StringArray command { test::renderTool().getFullPathName() };
    command.addArray (arguments);
    RenderOutcome outcome;

    if (! child.start (command, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return outcome;
    }

    outcome.standardOutput = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    outcome.exitCode = (int) child.getExitCode();
    return outcome;
}

class RenderWithPreset : public ::testing::TestWithParam<PresetCase>
{
protected:
    // 9600 frames at 48 kHz is 0.2 s of stereo test signal, written before each case.
    void SetUp() override { test::writeAudioFile (input, test::testSignal (2, 9600, rate), rate, "wav"); }

    test::ScratchDirectory scratch;
    // Initialised from scratch, which is declared above it and so is constructed first.
    juce::File input = scratch.file ("in.wav");
};
} // namespace

TEST_P (RenderWithPreset, SoundsAsTheSameKnobsGivenOneByOne)
{
    const auto& preset = GetParam().preset;
    const auto viaPreset = scratch.file ("preset.wav"), viaKnobs = scratch.file ("knobs.wav");

    // The preset is chosen by its display name, as a user would type it.
    const auto run = test::runRenderTool ({ input.getFullPathName(), "-q", "-o", viaPreset.getFullPathName(),
                                            "--preset", juce::String (preset.name.data(), preset.name.size()) });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;

    // Each knob value passes through juce::String's text for a float, so the two renders match
    // only if that text reads back as the preset's value.
    ASSERT_EQ (test::runRenderTool ({ input.getFullPathName(), "-q", "-o", viaKnobs.getFullPathName(),
                                      "--drive", juce::String (preset.drive), "--tone", juce::String (preset.tone),
                                      "--level", juce::String (preset.level) })
                   .exitCode,
               0);

    EXPECT_TRUE (test::identicalSamples (test::readAudioFile (viaKnobs), test::readAudioFile (viaPreset)));
}

INSTANTIATE_TEST_SUITE_P (EachPreset, RenderWithPreset, ::testing::ValuesIn (presetCases()), caseName<PresetCase>);

TEST (RenderPresetOptions, ListNamesThePresetsOnePerLine)
{
    const auto run = runRender ({ "--list-presets" });
    EXPECT_EQ (run.exitCode, 0);

    juce::StringArray expected;
    for (const auto& preset : presets::factoryPresets())
        expected.add (juce::String (preset.name.data(), preset.name.size()));

    // trimEnd drops the final newline, so the lines compare without an empty last entry.
    EXPECT_EQ (juce::StringArray::fromLines (run.standardOutput.trimEnd()), expected);
}

TEST (RenderPresetOptions, RefusesAnUnknownNameInOneLineWithTheList)
{
    test::ScratchDirectory scratch;
    const auto output = scratch.file ("out.wav");
    // No input file is given. The run must still fail with exit code 2 on the unknown name alone.
    const auto run = test::runRenderTool ({ "-o", output.getFullPathName(), "--preset", "Clean boost" });

    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (juce::StringArray::fromLines (run.errorOutput.trimEnd()).size(), 1) << run.errorOutput;
    EXPECT_TRUE (run.errorOutput.contains ("'Clean boost'"));
    // The error line quotes the rejected name and includes the full list of known preset names.
    EXPECT_TRUE (run.errorOutput.contains (juce::String (presets::factoryPresetNames())));
    // A refused run must leave no output file behind.
    EXPECT_FALSE (output.exists());
}

TEST (RenderPresetOptions, RefusesAPresetWithKnobValues)
{
    test::ScratchDirectory scratch;
    // --preset together with a knob option is a usage error (exit code 2), and the message names
    // --preset.
    const auto run = test::runRenderTool ({ "-o", scratch.file ("out.wav").getFullPathName(), "--preset", "Singing Lead", "--drive", "0.2" });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.errorOutput.contains ("--preset")) << run.errorOutput;
}

TEST (RenderPresetOptions, LoadsThePresetThroughTheLv2BundlesPresets)
{
    test::ScratchDirectory scratch;
    const auto input = scratch.file ("in.wav"), viaPreset = scratch.file ("preset.wav"), viaKnobs = scratch.file ("knobs.wav");
    test::writeAudioFile (input, test::testSignal (2, 9600, rate), rate, "wav");
    const auto bundle = test::builtLv2Bundle().getFullPathName();
    // Dereferenced without a check, so this preset name must exist in the table.
    const auto preset = *presets::findFactoryPreset ("Singing Lead");

    // The same comparison as above, but through the LV2 bundle passed with --plugin.
    const auto run = test::runRenderTool ({ input.getFullPathName(), "-q", "--plugin", bundle, "-o", viaPreset.getFullPathName(),
                                            "--preset", "Singing Lead" });
    ASSERT_EQ (run.exitCode, 0) << run.errorOutput;
    ASSERT_EQ (test::runRenderTool ({ input.getFullPathName(), "-q", "--plugin", bundle, "-o", viaKnobs.getFullPathName(),
                                      "--drive", juce::String (preset.drive), "--tone", juce::String (preset.tone),
                                      "--level", juce::String (preset.level) })
                   .exitCode,
               0);

    EXPECT_TRUE (test::identicalSamples (test::readAudioFile (viaKnobs), test::readAudioFile (viaPreset)));
}
