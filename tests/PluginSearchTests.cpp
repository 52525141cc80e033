// SPDX-License-Identifier: GPL-3.0-or-later
// Where the renderer finds a plug-in nobody named: over a temporary home, root and build tree.
#include "PluginSearch.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace render = tarvik::render;

namespace
{
// The URI looked up and written into the Tarvik manifests below.
constexpr auto tarvikUri = "https://www.quillfen.com/plugins/tarvik";

// A fresh temporary directory per test, made with POSIX mkdtemp and removed with everything under
// it on destruction.
struct ScratchDirectory
{
    ScratchDirectory()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so after the call the string's buffer
        // holds the path it created.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvik-search-XXXXXX").getFullPathName().toStdString();

        // On failure the test is marked failed but goes on, with the directory left as a default
        // juce::File.
        if (mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot make a scratch directory";
        else
            directory = juce::File (pattern);
    }

    ~ScratchDirectory()
    {
        // This skips deletion when mkdtemp failed and no directory was ever set.
        if (directory != juce::File())
            directory.deleteRecursively();
    }

    juce::File file (const juce::String& relativePath) const { return directory.getChildFile (relativePath); }

    juce::File directory;
};

/** A scratch directory laid out as home/, root/ (with usr/…) and build/, the renderer's build tree. */
struct Sandbox
{
    ScratchDirectory scratch;

    // Home and root point into the scratch area; each {scratch} in the LV2_PATH text becomes the
    // scratch path, and the default empty text gives an empty LV2_PATH.
    render::SearchPlaces places (const juce::String& lv2Path = {}) const
    {
        render::SearchPlaces p;
        p.home = scratch.file ("home");
        p.root = scratch.file ("root");
        p.lv2PathVariable = lv2Path.replace ("{scratch}", scratch.directory.getFullPathName());
        return p;
    }

    // The build directory and the VST3 bundle path it is expected to hold; the bundle exists only
    // if a case creates it.
    render::BuildTree buildTree() const { return { scratch.file ("build"), scratch.file ("build/VST3/Tarvik.vst3") }; }

    void makeBundle (const char* path) const { ASSERT_TRUE (scratch.file (path).createDirectory()); }

    // A plain file at a bundle's path checks that the search ignores anything that is not a
    // directory.
    void makeFile (const char* path) const
    {
        ASSERT_TRUE (scratch.file (path).create());
    }

    // The manifest declares the given URI as an lv2:Plugin; the search is expected to go by this
    // and not by the folder's name.
    void makeLv2Bundle (const char* path, const char* uri) const
    {
        makeBundle (path);
        ASSERT_TRUE (scratch.file (path).getChildFile ("manifest.ttl").replaceWithText (
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
            "<" + juce::String (uri) + ">\n\ta lv2:Plugin ;\n\tlv2:binary <Tarvik.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n"));
    }
};

//==============================================================================
struct Vst3Case
{
    const char* name;
    std::vector<const char*> bundles;
    std::vector<const char*> files;   // plain files where a bundle might be
    bool fromBuildTree;               // the renderer runs from build/
    const char* expected;             // the bundle chosen, or none
    // The default "" is contained in any error, so cases that expect a bundle need not set it.
    const char* errorContains = "";
};

void PrintTo (const Vst3Case& c, std::ostream* os) { *os << c.name; }

constexpr auto homeVst3 = "home/.vst3/Tarvik.vst3";
constexpr auto usrLibVst3 = "root/usr/lib/vst3/Tarvik.vst3";
constexpr auto usrLocalVst3 = "root/usr/local/lib/vst3/Tarvik.vst3";
constexpr auto builtVst3 = "build/VST3/Tarvik.vst3";

// From the build tree only its own build counts; otherwise the order is ~/.vst3, then
// /usr/lib/vst3, then /usr/local/lib/vst3, and build/ never counts.
const Vst3Case vst3Cases[] = {
    { "BuildTreeUsesItsOwnBuild", { homeVst3, usrLibVst3, usrLocalVst3, builtVst3 }, {}, true, builtVst3 },
    { "BuildTreeWithoutItsBuildTakesNoInstalledCopy", { homeVst3, usrLibVst3 }, {}, true, nullptr,
      "the VST3 built with this renderer is missing" },
    { "InstalledPrefersTheHome", { homeVst3, usrLibVst3, usrLocalVst3, builtVst3 }, {}, false, homeVst3 },
    { "InstalledThenUsrLib", { usrLibVst3, usrLocalVst3, builtVst3 }, {}, false, usrLibVst3 },
    { "InstalledThenUsrLocal", { usrLocalVst3, builtVst3 }, {}, false, usrLocalVst3 },
    { "OtherBundlesAndPlainFilesDoNotCount", { "home/.vst3/Other.vst3", usrLocalVst3 }, { homeVst3 }, false, usrLocalVst3 },
    { "NothingInstalledNamesWhereItLooked", { builtVst3 }, {}, false, nullptr, "no Tarvik.vst3 in ~/.vst3, " },
};

class DefaultVst3 : public ::testing::TestWithParam<Vst3Case>
{
};

TEST_P (DefaultVst3, IsTheFirstStandardLocationHoldingTarvikOrTheBuildTreesOwn)
{
    const auto& c = GetParam();
    Sandbox sandbox;

    for (auto* bundle : c.bundles)
        sandbox.makeBundle (bundle);

    for (auto* file : c.files)
        sandbox.makeFile (file);

    // Only the executable's path is given, never created; lying under build/ or not is what
    // selects the build-tree rule.
    const auto executable = sandbox.scratch.file (c.fromBuildTree ? "build/renderer/tarvik-render" : "root/usr/bin/tarvik-render");
    const auto found = render::defaultPlugin (executable, sandbox.buildTree(), sandbox.places());

    if (c.expected != nullptr)
    {
        EXPECT_EQ (found.bundle, sandbox.scratch.file (c.expected)) << found.error;
        EXPECT_TRUE (found.error.isEmpty());
    }
    else
    {
        EXPECT_EQ (found.bundle, juce::File());
        EXPECT_TRUE (found.error.contains (c.errorContains)) << found.error;
        // The error must fit on one line.
        EXPECT_FALSE (found.error.containsChar ('\n'));
    }
}

INSTANTIATE_TEST_SUITE_P (Search, DefaultVst3, ::testing::ValuesIn (vst3Cases), tarvik::test::caseName<Vst3Case>);

// With nothing created and the executable outside build/, the error names home as ~/.vst3 but
// gives both root directories as full paths.
TEST (DefaultVst3, ErrorListsTheThreeDirectoriesInSearchOrder)
{
    Sandbox sandbox;
    const auto found = render::defaultPlugin (sandbox.scratch.file ("elsewhere/tarvik-render"), sandbox.buildTree(), sandbox.places());
    const auto root = sandbox.scratch.file ("root").getFullPathName();
    EXPECT_EQ (found.error, "no Tarvik.vst3 in ~/.vst3, " + root + "/usr/lib/vst3 or " + root
                                + "/usr/local/lib/vst3 (name a plug-in with --plugin)");
}

//==============================================================================
struct Lv2Bundle
{
    const char* path;
    const char* uri;
};

struct Lv2Case
{
    const char* name;
    std::vector<Lv2Bundle> bundles;
    const char* lv2Path;              // LV2_PATH, {scratch} standing for the scratch directory
    const char* expected;             // the bundle the URI resolves to, or none
};

void PrintTo (const Lv2Case& c, std::ostream* os) { *os << c.name; }

// A second URI for bundles that must be passed over.
constexpr auto otherUri = "https://example.invalid/other";

// The LV2 order is ~/.lv2, /usr/local/lib/lv2, then /usr/lib/lv2, with ties in one directory
// settled by bundle name. A set LV2_PATH replaces these defaults, and a missing directory in it is
// skipped.
const Lv2Case lv2Cases[] = {
    { "HomeFirst", { { "root/usr/lib/lv2/Tarvik.lv2", tarvikUri }, { "home/.lv2/Tarvik.lv2", tarvikUri } }, "", "home/.lv2/Tarvik.lv2" },
    { "UsrLocalBeforeUsrLib", { { "root/usr/lib/lv2/Tarvik.lv2", tarvikUri }, { "root/usr/local/lib/lv2/Tarvik.lv2", tarvikUri } }, "",
      "root/usr/local/lib/lv2/Tarvik.lv2" },
    { "UsrLibWhereThePackagePutsIt", { { "root/usr/lib/lv2/Tarvik.lv2", tarvikUri } }, "", "root/usr/lib/lv2/Tarvik.lv2" },
    { "BundlesOfOtherPluginsAreSkipped", { { "home/.lv2/Other.lv2", otherUri }, { "root/usr/lib/lv2/Tarvik.lv2", tarvikUri } }, "",
      "root/usr/lib/lv2/Tarvik.lv2" },
    { "BundleNameDoesNotMatterAndTiesGoByName", { { "home/.lv2/b.lv2", tarvikUri }, { "home/.lv2/a-renamed.lv2", tarvikUri } }, "",
      "home/.lv2/a-renamed.lv2" },
    { "Lv2PathReplacesTheDefaults", { { "root/usr/lib/lv2/Tarvik.lv2", tarvikUri }, { "home/mine/Tarvik.lv2", tarvikUri } },
      "{scratch}/empty:~/mine", "home/mine/Tarvik.lv2" },
    { "Lv2PathWithoutThePlugin", { { "home/.lv2/Tarvik.lv2", tarvikUri } }, "{scratch}/root/usr/lib/lv2", nullptr },
    { "NowhereToBeFound", { { "home/.lv2/Other.lv2", otherUri } }, "", nullptr },
};

class Lv2UriResolution : public ::testing::TestWithParam<Lv2Case>
{
};

TEST_P (Lv2UriResolution, TakesTheFirstBundleDeclaringTheUriInSearchOrder)
{
    const auto& c = GetParam();
    Sandbox sandbox;

    for (const auto& bundle : c.bundles)
        sandbox.makeLv2Bundle (bundle.path, bundle.uri);

    // No bundle found gives a default juce::File, which is what the cases without an expected
    // bundle compare against.
    const auto found = render::findLv2Bundle (tarvikUri, sandbox.places (c.lv2Path));
    EXPECT_EQ (found, c.expected != nullptr ? sandbox.scratch.file (c.expected) : juce::File());
}

INSTANTIATE_TEST_SUITE_P (Search, Lv2UriResolution, ::testing::ValuesIn (lv2Cases), tarvik::test::caseName<Lv2Case>);
} // namespace
