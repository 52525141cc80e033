// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 bundle's factory presets as LV2 hosts see them: listed and labelled through lilv (with
// the build tree's bundle and the LV2 vocabulary bundles only), and applied through the
// framework's LV2 host, which offers a plug-in's presets as its programs and restores them
// through lilv.
#include "FactoryPresets.h"
#include "HostState.h"
#include "Lv2Presets.h"
#include "PluginHosting.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <map>

using namespace tarvik;

namespace
{
constexpr auto pluginUri = "https://www.quillfen.com/plugins/tarvik";

/** A lilv world that has read the build tree's bundle and the vocabularies it refers to. */
class Lv2World
{
public:
    Lv2World()
    {
        // The world is created by the member initializer before this body runs, so the build
        // tree's bundle can be loaded first.
        loadBundle (test::builtLv2Bundle());

        for (const auto* vocabulary : { "core", "presets", "state", "urid", "options", "buf-size", "atom",
                                        "port-groups", "port-props", "units", "ui", "parameters" })
        {
            // Vocabulary bundles missing from the folder are skipped, not reported; only the
            // plug-in's own bundle must be present.
            const auto bundle = juce::File (TARVIK_LV2_VOCABULARIES).getChildFile (juce::String (vocabulary) + ".lv2");
            if (bundle.isDirectory())
                loadBundle (bundle);
        }
    }

    ~Lv2World() { lilv_world_free (world); }

    /** Each preset's label by its URI, for the presets that declare they apply to the plug-in. */
    std::map<std::string, std::string> presetLabels() const
    {
        std::map<std::string, std::string> labels;
        auto* uri = lilv_new_uri (world, pluginUri);
        // Only the loaded bundles are searched; nothing from the system-wide LV2 path is ever
        // loaded into this world.
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        // A missing plug-in is recorded as a test failure, and the empty map returned then also
        // fails the caller's comparison.
        if (plugin == nullptr)
        {
            ADD_FAILURE() << "no " << pluginUri << " in " << test::builtLv2Bundle().getFullPathName();
            return labels;
        }

        auto* presetType = lilv_new_uri (world, "http://lv2plug.in/ns/ext/presets#Preset");
        auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
        // This gives the nodes of the given type that declare they apply to this plug-in, which
        // are the presets this map covers.
        auto* presets = lilv_plugin_get_related (plugin, presetType);

        LILV_FOREACH (nodes, i, presets)
        {
            const auto* preset = lilv_nodes_get (presets, i);
            // A preset's label may sit in its own data file, so that file is loaded before the
            // label is asked for.
            lilv_world_load_resource (world, preset);
            auto* value = lilv_world_get (world, preset, label, nullptr);
            // The map is keyed by URI, so two presets sharing a URI would leave a single entry.
            labels[lilv_node_as_uri (preset)] = value != nullptr ? lilv_node_as_string (value) : "(no label)";
            lilv_node_free (value);
        }

        lilv_nodes_free (presets);
        lilv_node_free (label);
        lilv_node_free (presetType);
        return labels;
    }

private:
    void loadBundle (const juce::File& bundle)
    {
        // lilv wants a bundle's URI with the trailing slash of a directory.
        auto* node = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
        lilv_world_load_bundle (world, node);
        lilv_node_free (node);
    }

    LilvWorld* world = lilv_world_new();
};
} // namespace

TEST (Lv2FactoryPresets, LilvListsExactlyTheFactoryPresetsEachLabelled)
{
    std::map<std::string, std::string> expected;
    for (const auto& preset : presets::factoryPresets())
    {
        const juce::String name (preset.name.data(), preset.name.size());
        // Each expected URI is built by the same helper the framework's LV2 host uses, so the
        // comparison checks URIs and labels together.
        expected[host::lv2PresetUri (pluginUri, name).toStdString()] = name.toStdString();
    }

    // The temporary world is freed at the end of this statement; the labels are copied strings and
    // outlive it.
    const auto labels = Lv2World().presetLabels();
    EXPECT_EQ (labels, expected);

    // This catches a blank or whitespace-only label even where the table itself holds such a name.
    for (const auto& [uri, label] : labels)
        EXPECT_FALSE (juce::String (label).trim().isEmpty()) << uri;
}

TEST (Lv2FactoryPresets, EachAppliedByAnLv2HostGivesItsSettings)
{
    render::PluginHost host;
    auto loaded = host.load (test::builtLv2Bundle().getFullPathName(), 48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (48000.0, 512);

    const auto& table = presets::factoryPresets();
    // With the name lookup below, this equal count matches each program to a preset in the table.
    ASSERT_EQ (plugin.getNumPrograms(), (int) table.size());

    std::map<juce::String, presets::FactoryPreset> byName;
    for (const auto& preset : table)
        byName.emplace (juce::String (preset.name.data(), preset.name.size()), preset);

    for (int program = 0; program < plugin.getNumPrograms(); ++program)
    {
        const auto name = plugin.getProgramName (program);
        const auto found = byName.find (name);
        ASSERT_NE (found, byName.end()) << "an LV2 preset named '" << name << "'";

        // Choosing the program makes the host restore that preset; the plug-in's resulting state
        // bytes must equal a chunk built from the table's values.
        plugin.setCurrentProgram (program);
        const auto& preset = found->second;
        EXPECT_EQ (host::hostedPluginBytes (plugin), host::makeStateChunk (preset.drive, preset.tone, preset.level, preset.effectOn))
            << name;
    }
}
