// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginSearch.h"

#include <cstdlib>
#include <filesystem>

namespace tarvik::render
{
namespace
{
// Returns the input unchanged when resolving fails; weakly_canonical resolves links in the part of
// the path that exists and keeps the rest as written, so a path with a missing tail still compares
// correctly.
juce::File canonical (const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
    return error ? file : juce::File (juce::String (path.string()));
}

// The leading slashes are stripped so getChildFile appends the path under the root instead of
// taking it as absolute: a root of /tmp/t and "/usr/lib/lv2" give /tmp/t/usr/lib/lv2.
juce::File underRoot (const SearchPlaces& places, const char* path)
{
    return places.root.getChildFile (juce::String (path).trimCharactersAtStart ("/"));
}
} // namespace

SearchPlaces SearchPlaces::ofThisSystem()
{
    SearchPlaces places;
    places.home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // getenv gives null when LV2_PATH is unset, which leaves the variable empty and selects the
    // default directories in lv2Directories.
    if (const auto* lv2Path = std::getenv ("LV2_PATH"))
        places.lv2PathVariable = juce::String::fromUTF8 (lv2Path);

    return places;
}

BuildTree BuildTree::ofThisRenderer()
{
    // The build directory is found from where this program sits in it; a renderer elsewhere (an
    // installed one) finds no CMake cache there and so has no build tree.
    auto directory = currentExecutable().getParentDirectory();

    // Climbs one directory per real component of TARVIK_RENDERER_DIRECTORY, so a value such as
    // "renderer/Debug" climbs two; empty and "." components climb none.
    for (const auto& step : juce::StringArray::fromTokens (TARVIK_RENDERER_DIRECTORY, "/", ""))
        if (step.isNotEmpty() && step != ".")
            directory = directory.getParentDirectory();

    if (! directory.getChildFile ("CMakeCache.txt").existsAsFile())
        return {};

    // …/Tarvik.vst3/Contents/x86_64-linux/Tarvik.so
    const auto binary = directory.getChildFile (TARVIK_BUILT_VST3_BINARY);
    // Three parents up from the binary (architecture directory, Contents, then the bundle) give
    // the .vst3 bundle itself.
    return { directory, binary.getParentDirectory().getParentDirectory().getParentDirectory() };
}

juce::Array<juce::File> vst3Directories (const SearchPlaces& places)
{
    return { places.home.getChildFile (".vst3"), underRoot (places, "/usr/lib/vst3"), underRoot (places, "/usr/local/lib/vst3") };
}

juce::Array<juce::File> lv2Directories (const SearchPlaces& places)
{
    if (places.lv2PathVariable.isEmpty())
        return { places.home.getChildFile (".lv2"), underRoot (places, "/usr/local/lib/lv2"), underRoot (places, "/usr/lib/lv2") };

    juce::Array<juce::File> directories;

    for (const auto& entry : juce::StringArray::fromTokens (places.lv2PathVariable, ":", ""))
    {
        // "~" maps to the home and "~/x" to home/x; every other entry that is not absolute, such
        // as "~user", a relative path or an empty token, is dropped.
        if (entry == "~" || entry.startsWith ("~/"))
            directories.add (places.home.getChildFile (entry.substring (1).trimCharactersAtStart ("/")));
        else if (juce::File::isAbsolutePath (entry))
            directories.add (juce::File (entry));
    }

    return directories;
}

juce::StringArray pluginUrisOfBundle (const juce::File& bundle)
{
    juce::StringArray uris;
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();

    // A text scan, not a Turtle parse: each "a lv2:Plugin" takes the nearest preceding <…> as its
    // subject, so "<urn:x> a lv2:Plugin" yields urn:x, while a prefixed subject is skipped. A
    // missing manifest loads as empty text and yields no URIs.
    for (int at = manifest.indexOf ("a lv2:Plugin"); at >= 0; at = manifest.indexOf (at + 1, "a lv2:Plugin"))
    {
        const auto before = manifest.substring (0, at);
        const auto open = before.lastIndexOfChar ('<');
        const auto close = before.lastIndexOfChar ('>');

        // Both brackets must form a pair (close after open), and only whitespace may lie between
        // the closing bracket and the match.
        if (open >= 0 && close > open && before.substring (close + 1).trim().isEmpty())
            uris.addIfNotAlreadyThere (before.substring (open + 1, close));
    }

    return uris;
}

juce::File findLv2Bundle (const juce::String& uri, const SearchPlaces& places)
{
    // Directories are tried in lv2Directories order, and the first match wins, so an earlier
    // directory shadows a later one holding the same URI.
    for (const auto& directory : lv2Directories (places))
    {
        // Bundles in one directory come in name order, so that the choice never depends on the
        // file system's listing order.
        auto bundles = directory.findChildFiles (juce::File::findDirectories, false);
        bundles.sort();

        for (const auto& bundle : bundles)
            if (pluginUrisOfBundle (bundle).contains (uri))
                return bundle;
    }

    return {};
}

DefaultPlugin defaultPlugin (const juce::File& executable, const BuildTree& build, const SearchPlaces& places)
{
    // Both paths are made canonical first, so a renderer reached through a link is still
    // recognised as inside its build directory.
    if (build.directory != juce::File() && canonical (executable).isAChildOf (canonical (build.directory)))
    {
        if (build.vst3Bundle.isDirectory())
            return { build.vst3Bundle, {} };

        return { {}, "the VST3 built with this renderer is missing: " + build.vst3Bundle.getFullPathName()
                         + " (build it, or name a plug-in with --plugin)" };
    }

    const auto directories = vst3Directories (places);

    for (const auto& directory : directories)
        if (const auto bundle = directory.getChildFile ("Tarvik.vst3"); bundle.isDirectory())
            return { bundle, {} };

    return { {}, "no Tarvik.vst3 in " + describeDirectories (directories, places) + " (name a plug-in with --plugin)" };
}

juce::File currentExecutable()
{
    std::error_code error;
    // Reading the /proc link gives the resolved path; the framework's location is only the
    // fallback when that link cannot be read.
    const auto path = std::filesystem::read_symlink ("/proc/self/exe", error);

    if (! error)
        return juce::File (juce::String (path.string()));

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::String describeDirectories (const juce::Array<juce::File>& directories, const SearchPlaces& places)
{
    juce::StringArray names;

    for (const auto& directory : directories)
        names.add (directory.isAChildOf (places.home) ? "~/" + directory.getRelativePathFrom (places.home)
                                                      : directory.getFullPathName());

    // No names give an empty string and one name stands alone; three give "a, b or c".
    if (names.size() < 2)
        return names.joinIntoString ("");

    return names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1];
}
} // namespace tarvik::render
