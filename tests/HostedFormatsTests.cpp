// SPDX-License-Identifier: GPL-3.0-or-later
// The built VST3 and LV2 binaries hosted in-process by the framework, as the renderer hosts them:
// state through the host, and the host's Bypass parameter.
#include "HostState.h"
#include "PluginHosting.h"
#include "PluginSearch.h"
#include "ScopedEnvironment.h"
#include "Render.h"
#include "RenderTestSupport.h"
#include "TestHosting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>

using namespace tarvik::test;
namespace render = tarvik::render;
namespace host = tarvik::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct Hosted
{
    render::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::unique_ptr<Hosted> load (const juce::File& bundle)
{
    auto hosted = std::make_unique<Hosted>();
    auto loaded = hosted->host.load (bundle.getFullPathName(), rate, blockSize);
    EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    hosted->instance = std::move (loaded.instance);
    return hosted->instance != nullptr ? std::move (hosted) : nullptr;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

const auto loudSettings = host::makeStateChunk (0.9f, 0.3f, 0.8f, true);

struct FormatCase
{
    const char* name;
    juce::File (*bundle)();
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase formats[] = { { "Vst3", builtVst3Bundle }, { "Lv2", builtLv2Bundle } };

class HostedFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (HostedFormat, BypassParameterAtOnePassesTheInputUntouched)
{
    auto hosted = load (GetParam().bundle());
    ASSERT_NE (hosted, nullptr);
    auto& plugin = *hosted->instance;

    ASSERT_EQ (render::prepareForRender (plugin, 2, rate, blockSize, loudSettings), "");

    // After preparing: the LV2 host rebuilds its plug-in when it prepares.
    auto* bypass = findParameter (plugin, "Bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    const auto input = testSignal (2, 24000, rate);
    EXPECT_TRUE (identicalSamples (input, render::renderBuffer (plugin, input, blockSize)));
}

TEST_P (HostedFormat, SettingsHandedOverAsTheChunkAreWhatThePluginSaves)
{
    auto hosted = load (GetParam().bundle());
    ASSERT_NE (hosted, nullptr);

    ASSERT_EQ (render::prepareForRender (*hosted->instance, 2, rate, blockSize, loudSettings), "");

    const auto saved = host::hostedPluginBytes (*hosted->instance);
    ASSERT_GE (saved.getSize(), loudSettings.getSize());
    EXPECT_EQ (juce::MemoryBlock (saved.getData(), loudSettings.getSize()), loudSettings);
}

/** Every Tarvik binary (VST3 or LV2) loaded into this process so far. */
juce::Array<juce::File> loadedTarvikBinaries()
{
    juce::Array<juce::File> binaries;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* found)
                     {
                         const std::filesystem::path path (info->dlpi_name != nullptr ? info->dlpi_name : "");
                         std::error_code error;
                         if (path.filename() == "Tarvik.so" || path.filename() == "libTarvik.so")
                             static_cast<juce::Array<juce::File>*> (found)->add (juce::File (std::filesystem::weakly_canonical (path, error).string()));
                         return 0;
                     },
                     &binaries);
    return binaries;
}

/** Loads `bundle` while copies of both formats lie under HOME, then checks that every Tarvik
    binary in the process is the build tree's. Older copies are where a user (or scripts/main.sh
    from another checkout) installs them; the system folders are not ours to write, but the
    crowded-machine pass installs the package there. */
void expectOnlyTheBuildTreesBinaryLoaded (const juce::File& bundle, const ScratchDirectory& scratch)
{
    const auto home = scratch.file ("home");
    ASSERT_TRUE (builtLv2Bundle().copyDirectoryTo (home.getChildFile (".lv2/Tarvik.lv2")));
    ASSERT_TRUE (builtVst3Bundle().copyDirectoryTo (home.getChildFile (".vst3/Tarvik.vst3")));

    std::unique_ptr<Hosted> hosted;
    {
        const render::ScopedEnvironment userHome ("HOME", home.getFullPathName());
        hosted = load (bundle);
    }
    ASSERT_NE (hosted, nullptr);

    EXPECT_TRUE (render::isBinaryFromBundleLoaded (bundle));
    const juce::File buildTree (std::filesystem::weakly_canonical (TARVIK_LV2_BUNDLE).parent_path().parent_path().string());
    for (const auto& binary : loadedTarvikBinaries())
        EXPECT_TRUE (binary.isAChildOf (buildTree)) << binary.getFullPathName() << " is not from " << buildTree.getFullPathName();
}

TEST_P (HostedFormat, LoadsTheBuildTreesBinaryWhenAnotherTarvikIsInstalledUnderHome)
{
    ScratchDirectory scratch;
    expectOnlyTheBuildTreesBinaryLoaded (GetParam().bundle(), scratch);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedFormat, ::testing::ValuesIn (formats), tarvik::test::caseName<FormatCase>);

TEST (HostedLv2, LoadsTheBuildTreesBinaryWhenTemporaryFilesLieAfterTheSystemFolders)
{
    // The LV2 host's private search path lies in the temporary directory. Were two copies of the
    // plug-in both known to the LV2 library, it would take the one whose path sorts first for the
    // DSP, and pick the UI's by memory address; /var/tmp sorts after /usr/lib/lv2.
    const juce::File varTmp ("/var/tmp");
    if (! varTmp.isDirectory())
        GTEST_SKIP() << "no /var/tmp";

    const auto scratch = []
    {
        const render::ScopedEnvironment temporary ("TMPDIR", "/var/tmp");
        return ScratchDirectory();
    }();
    const render::ScopedEnvironment temporary ("TMPDIR", scratch.directory.getFullPathName());
    expectOnlyTheBuildTreesBinaryLoaded (builtLv2Bundle(), scratch);
}

TEST (HostedLv2, ALibraryOfAnotherCopyInTheProcessIsFound)
{
    // The renderer refuses a load that brought another copy's binary in beside the bundle's.
    ScratchDirectory scratch;
    const auto copy = scratch.file ("Tarvik.lv2");
    ASSERT_TRUE (builtLv2Bundle().copyDirectoryTo (copy));
    const auto uri = render::pluginUrisOfBundle (builtLv2Bundle())[0];

    EXPECT_EQ (render::loadedCopyElsewhere (builtLv2Bundle(), uri), juce::File());

    auto* library = dlopen (copy.getChildFile ("libTarvik.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    const juce::File copiedLibrary (std::filesystem::weakly_canonical (copy.getChildFile ("libTarvik.so").getFullPathName().toStdString()).string());
    EXPECT_EQ (render::loadedCopyElsewhere (builtLv2Bundle(), uri), copiedLibrary);
    EXPECT_EQ (render::loadedCopyElsewhere (builtLv2Bundle(), "urn:another:plugin"), juce::File());
    EXPECT_EQ (render::loadedCopyElsewhere (copy, uri), juce::File());
    dlclose (library);
}

TEST (HostedVst3, SavedStateLeadsWithTheChunkAndRestoresTheSameSoundIntoAFreshInstance)
{
    const auto input = testSignal (2, 48000, rate);

    auto first = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (render::setMainChannels (*first, 2));
    first->prepareToPlay (rate, blockSize);
    const auto hostState = tarvik::host::vst3HostStateForChunk (loudSettings);
    first->setStateInformation (hostState.getData(), (int) hostState.getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto component = tarvik::host::vst3ComponentBytes (saved);
    ASSERT_GE (component.getSize(), 16u);
    EXPECT_EQ (juce::MemoryBlock (component.getData(), 16), loudSettings) << "the chunk comes first";

    // Both instances start fresh: nothing has been processed before either render.
    auto second = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (render::setMainChannels (*second, 2));
    second->prepareToPlay (rate, blockSize);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto fromFirst = render::renderBuffer (*first, input, blockSize);
    const auto fromSecond = render::renderBuffer (*second, input, blockSize);
    EXPECT_TRUE (identicalSamples (fromFirst, fromSecond));
    EXPECT_TRUE (identicalSamples (processWithLinkedProcessor (input, loudSettings, rate, blockSize), fromSecond));
}
} // namespace
