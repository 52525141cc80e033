// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginHosting.h"
#include "PluginSearch.h"
#include "ScopedEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <unistd.h>

namespace tarvik::render
{
namespace
{
/** Holds back what is written to stderr while it lives. The LV2 host's library reports its
    troubles there, several lines at a time; the renderer reports a failure in one line of its own. */
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        file = std::tmpfile();

        if (saved < 0 || file == nullptr || dup2 (fileno (file), STDERR_FILENO) < 0)
            release();
    }

    ~StderrCapture() { release(); }

    /** Restores stderr and returns what was written meanwhile. */
    juce::String release()
    {
        juce::String text;
        std::fflush (stderr);

        if (saved >= 0)
        {
            dup2 (saved, STDERR_FILENO);
            close (saved);
            saved = -1;
        }

        if (file != nullptr)
        {
            std::rewind (file);
            char buffer[4096];

            for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
                text += juce::String::fromUTF8 (buffer, (int) n);

            std::fclose (file);
            file = nullptr;
        }

        return text;
    }

private:
    int saved = -1;
    std::FILE* file = nullptr;
};

/** Passes held-back diagnostics on after a success, or adds their gist to a failure's line. */
PluginHost::Loaded withDiagnostics (PluginHost::Loaded loaded, const juce::String& diagnostics)
{
    if (loaded.instance != nullptr)
    {
        std::fputs (diagnostics.toRawUTF8(), stderr);
        return loaded;
    }

    auto lines = juce::StringArray::fromLines (diagnostics.trim());
    lines.removeEmptyStrings();

    for (const auto& line : lines)
        if (line.contains ("error:"))
            return { nullptr, loaded.error + " (" + line.fromFirstOccurrenceOf ("error:", false, false).trim() + ")" };

    return loaded;
}

/** Drops the LV2 library's notice that it set aside another bundle of the plug-in for an older
    version: every copy but the mirror (see mirrorBundle) gets one. */
juce::String withoutSetAsideNotices (const juce::String& diagnostics, const juce::String& uri)
{
    const auto lines = juce::StringArray::fromLines (diagnostics);
    juce::StringArray kept;

    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].contains ("Ignoring bundle <") && lines[i + 1].contains ("Newer version of <" + uri + ">"))
            ++i;
        else
            kept.add (lines[i]);
    }

    const auto text = kept.joinIntoString ("\n").trimEnd();
    return text.isEmpty() ? text : text + "\n";
}

/** Makes `mirror` a bundle that serves the files of `origin` through links, with a manifest that
    claims the highest version of each plug-in. Two bundles of one plug-in at the same version
    both stay in the LV2 library's model, and which one's binary (for the DSP, and for the UI)
    it then picks depends on path order and memory addresses; an older version it drops whole. */
bool mirrorBundle (const juce::File& origin, const juce::File& mirror, const juce::StringArray& uris)
{
    if (! mirror.createDirectory())
        return false;

    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator (origin.getFullPathName().toStdString(), error))
    {
        const auto name = entry.path().filename();

        if (name != "manifest.ttl")
            std::filesystem::create_symlink (entry.path(), mirror.getChildFile (name.string()).getFullPathName().toStdString(), error);

        if (error)
            return false;
    }

    if (error)
        return false;

    juce::MemoryBlock manifest;

    if (! origin.getChildFile ("manifest.ttl").loadFileAsData (manifest))
        return false;

    // Signed, so that these sort before the bundle's own unsigned figures in its data files:
    // the library reads the first value it holds.
    juce::String claim ("\n");

    for (const auto& uri : uris)
        claim << "<" << uri << "> <http://lv2plug.in/ns/lv2core#minorVersion> +2147483647 ;\n"
              << "\t<http://lv2plug.in/ns/lv2core#microVersion> +2147483647 .\n";

    manifest.append (claim.toRawUTF8(), claim.getNumBytesAsUTF8());
    return mirror.getChildFile ("manifest.ttl").replaceWithData (manifest.getData(), manifest.getSize());
}

/** A new directory under the temporary directory that no other process can have picked too. */
juce::File makeUniqueDirectory (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    return mkdtemp (pattern.data()) != nullptr ? juce::File (pattern) : juce::File();
}

std::filesystem::path canonical (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
}

/** The shared libraries loaded into this process, with links resolved. */
std::vector<std::filesystem::path> loadedLibraries()
{
    std::vector<std::filesystem::path> libraries;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* found)
                     {
                         if (info->dlpi_name != nullptr && *info->dlpi_name != '\0')
                             static_cast<std::vector<std::filesystem::path>*> (found)->push_back (canonical (juce::File (info->dlpi_name)));

                         return 0;
                     },
                     &libraries);
    return libraries;
}
} // namespace

PluginHost::PluginHost()
{
    formats.addFormat (new juce::VST3PluginFormat());
}

PluginHost::~PluginHost()
{
    // Only this host's own references: the framework keeps its own handle on each module.
    for (auto* module : openModules)
        dlclose (module);

    if (privateHome != juce::File())
        privateHome.deleteRecursively();
}

PluginHost::Loaded PluginHost::load (const juce::String& location, double sampleRate, int blockSize)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (location));

    if (! file.exists() && location.contains ("://"))
        return loadLv2Uri (location, sampleRate, blockSize);

    if (! file.exists())
        return { nullptr, "plug-in not found: " + location };

    if (file.isDirectory() && file.getChildFile ("manifest.ttl").existsAsFile())
        return loadLv2Bundle (file, sampleRate, blockSize);

    if (file.hasFileExtension ("vst3"))
        return loadVst3 (file, sampleRate, blockSize);

    return { nullptr, "not a VST3 bundle or LV2 bundle: " + file.getFullPathName() };
}

PluginHost::Loaded PluginHost::loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    // Open the module first: the framework's VST3 host says no more than "not found" about a
    // module that does not load (and asserts, in debug builds), while the loader knows why.
    // The handle stays open so the module is not unloaded and loaded again.
    const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

    if (binaries.isEmpty())
        return { nullptr, "no Linux binary in " + bundle.getFullPathName() };

    auto* module = dlopen (binaries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
        return { nullptr, "cannot load " + bundle.getFullPathName() + ": " + juce::String (dlerror()).upToFirstOccurrenceOf ("\n", false, false) };

    openModules.push_back (module);
    return create (*formats.getFormat (0), bundle.getFullPathName(), bundle.getFullPathName(), sampleRate, blockSize);
}

PluginHost::Loaded PluginHost::loadLv2Bundle (const juce::File& bundle, double sampleRate, int blockSize)
{
    const auto uris = pluginUrisOfBundle (bundle);

    if (uris.isEmpty())
        return { nullptr, "no LV2 plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName() };

    const auto origin = juce::String (canonical (bundle).string());

    if (lv2Origin.isNotEmpty() && lv2Origin != origin)
        return { nullptr, "this host already serves LV2 plug-ins from " + lv2Origin };

    StderrCapture diagnostics;

    // The framework's LV2 host finds plug-ins by URI in ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2
    // only. So that this bundle, not an installed copy of the same plug-in, is the one loaded, the
    // LV2 host starts with a home whose ~/.lv2 holds nothing but a mirror of this bundle that
    // outranks every other copy (see mirrorBundle).
    if (lv2Origin.isEmpty())
    {
        lv2Origin = origin;
        privateHome = makeUniqueDirectory ("tarvik-render-lv2");
        const auto lv2Directory = privateHome.getChildFile (".lv2");

        if (privateHome == juce::File() || ! lv2Directory.createDirectory()
            || ! mirrorBundle (juce::File (origin), lv2Directory.getChildFile (bundle.getFileName()), uris))
            return { nullptr, "cannot prepare a private LV2 search path in " + privateHome.getFullPathName() };

        const ScopedEnvironment home ("HOME", privateHome.getFullPathName());
        formats.addFormat (new juce::LV2PluginFormat());
    }

    auto loaded = create (*formats.getFormat (formats.getNumFormats() - 1), uris[0], bundle.getFullPathName(), sampleRate, blockSize);

    if (loaded.instance != nullptr && ! isBinaryFromBundleLoaded (bundle))
        loaded = { nullptr, "another copy of " + uris[0] + " was loaded instead of " + bundle.getFullPathName() };
    else if (const auto other = loadedCopyElsewhere (bundle, uris[0]); loaded.instance != nullptr && other != juce::File())
        loaded = { nullptr, "another copy of " + uris[0] + " was loaded too, from " + other.getFullPathName() };

    return withDiagnostics (std::move (loaded), withoutSetAsideNotices (diagnostics.release(), uris[0]));
}

PluginHost::Loaded PluginHost::loadLv2Uri (const juce::String& uri, double sampleRate, int blockSize)
{
    // Resolved here rather than by the framework's LV2 host, which searches its own fixed list
    // (which drops /usr/lib/lv2 when /usr/lib64/lv2 exists) and ignores LV2_PATH.
    const auto places = SearchPlaces::ofThisSystem();
    const auto bundle = findLv2Bundle (uri, places);

    if (bundle == juce::File())
        return { nullptr, "no LV2 bundle for " + uri + " in " + describeDirectories (lv2Directories (places), places) };

    return loadLv2Bundle (bundle, sampleRate, blockSize);
}

PluginHost::Loaded PluginHost::create (juce::AudioPluginFormat& format, const juce::String& identifier,
                                       const juce::String& shownName, double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
        return { nullptr, "no " + format.getName() + " plug-in found in " + shownName };

    juce::String error;
    auto instance = formats.createPluginInstance (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return { nullptr, "cannot load " + shownName + ": " + (error.isNotEmpty() ? error : juce::String ("unknown reason")) };

    return { std::move (instance), {} };
}

bool setMainChannels (juce::AudioPluginInstance& plugin, int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);

    if (set.isDisabled() || plugin.getBusCount (true) < 1 || plugin.getBusCount (false) < 1)
        return false;

    auto layout = plugin.getBusesLayout();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    return plugin.setBusesLayout (layout);
}

bool isBinaryFromBundleLoaded (const juce::File& bundle)
{
    const auto bundlePath = canonical (bundle).string() + "/";

    for (const auto& library : loadedLibraries())
        if (library.string().rfind (bundlePath, 0) == 0)
            return true;

    return false;
}

juce::File loadedCopyElsewhere (const juce::File& bundle, const juce::String& uri)
{
    const auto bundlePath = canonical (bundle).string() + "/";

    for (const auto& library : loadedLibraries())
    {
        const juce::File directory (library.parent_path().string());

        if (library.string().rfind (bundlePath, 0) != 0 && directory.getChildFile ("manifest.ttl").existsAsFile()
            && pluginUrisOfBundle (directory).contains (uri))
            return juce::File (library.string());
    }

    return {};
}
} // namespace tarvik::render
