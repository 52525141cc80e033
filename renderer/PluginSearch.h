// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::render
{
/** Where installed plug-ins are looked for. Tests stand in a temporary home and root. */
struct SearchPlaces
{
    juce::File home;                 // the user's home directory
    juce::File root { "/" };         // what the system directories (/usr/lib/…) are under
    juce::String lv2PathVariable;    // LV2_PATH as the environment sets it; empty when unset

    /** This user's home, the real root and this process's LV2_PATH. */
    static SearchPlaces ofThisSystem();
};

/** The renderer's own build tree, when it runs from one. */
struct BuildTree
{
    juce::File directory;            // the build directory the renderer was built in
    juce::File vst3Bundle;           // the VST3 built alongside it

    /** The build tree this program runs from; none (empty) when it runs from anywhere else. */
    static BuildTree ofThisRenderer();
};

/** ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3: the order the VST3 format documents for Linux. */
juce::Array<juce::File> vst3Directories (const SearchPlaces&);

/** LV2_PATH's entries when it is set, else ~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2: the order
    LV2 hosts search on Linux. */
juce::Array<juce::File> lv2Directories (const SearchPlaces&);

/** The URIs of the plug-ins a bundle's manifest declares (subjects written in angle brackets). */
juce::StringArray pluginUrisOfBundle (const juce::File& bundle);

/** The first bundle in the LV2 directories whose manifest declares `uri`; none if no bundle does. */
juce::File findLv2Bundle (const juce::String& uri, const SearchPlaces&);

struct DefaultPlugin
{
    juce::File bundle;
    juce::String error;              // one line, set when bundle is none
};

/** The plug-in used when none is named. A renderer inside its build tree uses the VST3 built
    with it and nothing else, so a developer never tests an installed copy by mistake; any other
    renderer uses the first Tarvik.vst3 in the VST3 directories. */
DefaultPlugin defaultPlugin (const juce::File& executable, const BuildTree&, const SearchPlaces&);

/** The running program's own file, symbolic links resolved. */
juce::File currentExecutable();

/** The directories as a reader wants them in a message: "a, b or c", the home shown as ~. */
juce::String describeDirectories (const juce::Array<juce::File>&, const SearchPlaces&);
} // namespace tarvik::render
