// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tarvik::render
{
/** Loads plug-in binaries through the framework's hosting: VST3 bundles, LV2 bundles (by
    directory) and LV2 plug-ins (by URI, from the standard LV2 directories; see PluginSearch.h). LV2 plug-ins come from one
    origin per host. Message thread only; must outlive what it loads. */
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    struct Loaded
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;      // one line, set when instance is null
    };

    Loaded load (const juce::String& location, double sampleRate, int blockSize);

private:
    Loaded loadVst3 (const juce::File& bundle, double sampleRate, int blockSize);
    Loaded loadLv2Bundle (const juce::File& bundle, double sampleRate, int blockSize);
    Loaded loadLv2Uri (const juce::String& uri, double sampleRate, int blockSize);
    Loaded create (juce::AudioPluginFormat&, const juce::String& identifier, const juce::String& shownName,
                   double sampleRate, int blockSize);

    juce::AudioPluginFormatManager formats;
    juce::String lv2Origin;   // the one LV2 bundle this host serves
    juce::File privateHome;   // see loadLv2Bundle
    std::vector<void*> openModules;   // see loadVst3
};

/** Sets the main buses to mono or stereo, input and output alike; false if refused. */
bool setMainChannels (juce::AudioPluginInstance&, int channels);

/** True when a shared library from inside this bundle is loaded into the process. */
bool isBinaryFromBundleLoaded (const juce::File& bundle);

/** A loaded shared library from another bundle that declares the LV2 plug-in `uri`, if any. */
juce::File loadedCopyElsewhere (const juce::File& bundle, const juce::String& uri);
} // namespace tarvik::render
