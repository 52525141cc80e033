// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 bundle's description as LV2 hosts read it: through lilv, with the LV2
// vocabularies installed on the system and no other plug-ins, whatever else is installed.
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
constexpr const char* pluginUri = "https://www.quillfen.com/plugins/tarvik";
constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* doap = "http://usefulinc.com/ns/doap#";

/** The bundles of the LV2 vocabularies the plug-in's description uses. Loaded by name:
    the folder that holds them is also where Debian's plug-in packages (and Tarvik's own) install
    their bundles, and none of those may be counted. */
const char* const vocabularyBundles[] = { "core.lv2", "atom.lv2", "buf-size.lv2", "midi.lv2", "options.lv2",
                                          "parameters.lv2", "patch.lv2", "port-groups.lv2", "port-props.lv2",
                                          "presets.lv2", "resize-port.lv2", "state.lv2", "time.lv2", "ui.lv2",
                                          "units.lv2", "urid.lv2" };

std::string str (const LilvNode* node) { return node != nullptr ? lilv_node_as_string (node) : std::string ("(none)"); }

void loadBundle (LilvWorld* world, const std::filesystem::path& bundle)
{
    // lilv wants a bundle's URI with the trailing slash of a directory.
    auto* uri = lilv_new_file_uri (world, nullptr, (bundle.string() + "/").c_str());
    lilv_world_load_bundle (world, uri);
    lilv_node_free (uri);
}

/** A lilv world holding `bundle` and the vocabulary bundles from `vocabularies` only. */
LilvWorld* makeWorld (const std::filesystem::path& bundle, const std::filesystem::path& vocabularies)
{
    auto* world = lilv_world_new();

    for (const auto* name : vocabularyBundles)
        loadBundle (world, vocabularies / name);

    loadBundle (world, bundle);
    // What lilv_world_load_all does after finding the bundles: read the vocabularies' data,
    // which gives the plug-in classes their hierarchy and labels.
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);
    return world;
}

/** One lilv world that sees the build tree's bundle and the system's LV2 vocabularies only. */
class Lv2Description : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { world = makeWorld (TARVIK_LV2_BUNDLE, TARVIK_LV2_VOCABULARIES); }

    static void TearDownTestSuite()
    {
        lilv_world_free (world);
        world = nullptr;
    }

    void SetUp() override
    {
        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr) << "no " << pluginUri << " under " << TARVIK_LV2_BUNDLE;
    }

    /** The plug-in's first value of `predicate` (a full URI), as a node the caller frees; null
        if it has none. Asking the plug-in (not the world) makes lilv read its data files. */
    LilvNode* pluginValue (const std::string& predicate) const
    {
        auto* predicateNode = lilv_new_uri (world, predicate.c_str());
        auto* values = lilv_plugin_get_value (plugin, predicateNode);
        auto* value = values != nullptr && lilv_nodes_size (values) > 0 ? lilv_node_duplicate (lilv_nodes_get_first (values)) : nullptr;
        lilv_nodes_free (values);
        lilv_node_free (predicateNode);
        return value;
    }

    /** The text of the plug-in's first value of `predicate`; "(none)" if it has none. */
    std::string pluginText (const std::string& predicate) const
    {
        auto* value = pluginValue (predicate);
        auto text = str (value);
        lilv_node_free (value);
        return text;
    }

    inline static LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};
} // namespace

TEST_F (Lv2Description, IsTheBuildTreesBundleAndVerifies)
{
    EXPECT_EQ (lilv_plugins_size (lilv_world_get_all_plugins (world)), 1u);
    EXPECT_TRUE (lilv_plugin_verify (plugin));

    auto* name = lilv_plugin_get_name (plugin);
    EXPECT_EQ (str (name), "Tarvik");
    lilv_node_free (name);

    auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
    EXPECT_NE (std::string (bundlePath).find (TARVIK_LV2_BUNDLE), std::string::npos) << bundlePath;
    lilv_free (bundlePath);
}

TEST_F (Lv2Description, FilesThePluginAsADistortionPlugin)
{
    const auto* pluginClass = lilv_plugin_get_class (plugin);
    EXPECT_EQ (str (lilv_plugin_class_get_uri (pluginClass)), std::string (lv2) + "DistortionPlugin");
    EXPECT_EQ (str (lilv_plugin_class_get_label (pluginClass)), "Distortion Plugin");
}

TEST_F (Lv2Description, GivesTheMakersContactAsAMailAddress)
{
    auto* email = lilv_plugin_get_author_email (plugin);
    auto* author = lilv_plugin_get_author_name (plugin);
    auto* homepage = lilv_plugin_get_author_homepage (plugin);

    ASSERT_NE (email, nullptr);
    EXPECT_TRUE (lilv_node_is_uri (email));
    EXPECT_EQ (str (email), "mailto:support@quillfen.com");
    EXPECT_EQ (str (author), "Quillfen");
    EXPECT_EQ (str (homepage), "https://www.quillfen.com");

    lilv_node_free (homepage);
    lilv_node_free (author);
    lilv_node_free (email);
}

TEST_F (Lv2Description, CarriesVersionOneZeroZero)
{
    // LV2's own version pair: minor and micro (a release's major version is in its URI).
    EXPECT_EQ (pluginText (std::string (lv2) + "minorVersion"), "0");
    EXPECT_EQ (pluginText (std::string (lv2) + "microVersion"), "0");

    auto* release = pluginValue (std::string (doap) + "release");
    ASSERT_NE (release, nullptr);
    auto* revisionPredicate = lilv_new_uri (world, (std::string (doap) + "revision").c_str());
    auto* revision = lilv_world_get (world, release, revisionPredicate, nullptr);
    EXPECT_EQ (str (revision), "1.0.0");
    lilv_node_free (revision);
    lilv_node_free (revisionPredicate);
    lilv_node_free (release);
}

namespace
{
std::vector<std::string> texts (const LilvNodes* nodes)
{
    std::vector<std::string> result;
    LILV_FOREACH (nodes, i, nodes)
        result.push_back (str (lilv_nodes_get (nodes, i)));
    std::sort (result.begin(), result.end());
    return result;
}
} // namespace

TEST_F (Lv2Description, RequiresOnlyTheUridMapSoThatEveryHostCanLoadIt)
{
    auto* required = lilv_plugin_get_required_features (plugin);
    auto* optional = lilv_plugin_get_optional_features (plugin);

    EXPECT_EQ (texts (required), std::vector<std::string> { "http://lv2plug.in/ns/ext/urid#map" });
    const auto optionalTexts = texts (optional);
    for (const auto* feature : { "http://lv2plug.in/ns/ext/options#options",
                                 "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength" })
        EXPECT_NE (std::find (optionalTexts.begin(), optionalTexts.end(), feature), optionalTexts.end()) << feature;

    lilv_nodes_free (optional);
    lilv_nodes_free (required);
}

TEST_F (Lv2Description, HasTheKnobPortsAfterTheFrameworksAndEveryOtherPortMayStayUnconnected)
{
    struct ExpectedPort
    {
        const char* symbol;
        bool control, input, optional;
        float minimum, maximum, defaultValue;
    };
    // Audio ports must be connected; everything else (events, latency, the switches, the knobs)
    // may be left alone, and a host that ignores the knob ports gets the defaults.
    const ExpectedPort expected[] = {
        { "audio_in_1", false, true, false, 0, 0, 0 },   { "audio_in_2", false, true, false, 0, 0, 0 },
        { "audio_out_1", false, false, false, 0, 0, 0 }, { "audio_out_2", false, false, false, 0, 0, 0 },
        { "in", false, true, true, 0, 0, 0 },            { "out", false, false, true, 0, 0, 0 },
        { "latency", true, false, true, 0, 0, 0 },       { "freeWheeling", true, true, true, 0, 1, 0 },
        { "enabled", true, true, true, 0, 1, 1 },        { "drive", true, true, false, 0, 1, 0.5f },
        { "tone", true, true, false, 0, 1, 0.5f },       { "level", true, true, false, 0, 1, 0.5f },
        { "footswitch", true, true, false, 0, 1, 1 },
    };

    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), std::size (expected));
    auto* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
    auto* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
    auto* connectionOptional = lilv_new_uri (world, (std::string (lv2) + "connectionOptional").c_str());
    auto* toggled = lilv_new_uri (world, (std::string (lv2) + "toggled").c_str());

    for (uint32_t index = 0; index < std::size (expected); ++index)
    {
        const auto& e = expected[index];
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        SCOPED_TRACE (e.symbol);
        EXPECT_EQ (str (lilv_port_get_symbol (plugin, port)), e.symbol);
        EXPECT_EQ (lilv_port_is_a (plugin, port, controlClass), e.control);
        EXPECT_EQ (lilv_port_is_a (plugin, port, inputClass), e.input);
        EXPECT_EQ (lilv_port_has_property (plugin, port, connectionOptional), e.optional || (! e.input && e.control));

        // No input that starts on is a toggle: GStreamer starts every toggled port at false,
        // whatever its default.
        if (e.control && e.input)
        {
            if (e.defaultValue != 0.0f)
            {
                EXPECT_FALSE (lilv_port_has_property (plugin, port, toggled));
            }
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, port, &def, &min, &max);
            EXPECT_EQ (lilv_node_as_float (def), e.defaultValue);
            EXPECT_EQ (lilv_node_as_float (min), e.minimum);
            EXPECT_EQ (lilv_node_as_float (max), e.maximum);
            lilv_node_free (def);
            lilv_node_free (min);
            lilv_node_free (max);
        }
    }

    lilv_node_free (toggled);
    lilv_node_free (connectionOptional);
    lilv_node_free (inputClass);
    lilv_node_free (controlClass);
}

TEST (Lv2DescriptionWorld, CountsNoPluginInstalledBesideTheVocabularies)
{
    // A folder laid out as /usr/lib/lv2 is on a musician's machine: the vocabularies, another
    // maker's plug-in and an older copy of this one.
    struct Scratch
    {
        std::filesystem::path path = std::filesystem::temp_directory_path() / ("tarvik-lv2-" + std::to_string (::getpid()));
        ~Scratch() { std::filesystem::remove_all (path); }
    } scratch;
    const auto& folder = scratch.path;
    std::filesystem::create_directories (folder);

    for (const auto* name : vocabularyBundles)
        std::filesystem::create_directory_symlink (std::filesystem::path (TARVIK_LV2_VOCABULARIES) / name, folder / name);

    std::filesystem::copy (TARVIK_LV2_BUNDLE, folder / "Tarvik.lv2");
    std::filesystem::create_directory (folder / "other.lv2");
    std::ofstream (folder / "other.lv2" / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "<urn:example:other-plugin> a lv2:Plugin ; lv2:binary <other.so> .\n";

    auto* world = makeWorld (TARVIK_LV2_BUNDLE, folder);
    const auto* plugins = lilv_world_get_all_plugins (world);
    EXPECT_EQ (lilv_plugins_size (plugins), 1u);

    auto* uri = lilv_new_uri (world, pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (plugins, uri);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin))).find (folder.string()), std::string::npos);
    EXPECT_EQ (str (lilv_plugin_class_get_label (lilv_plugin_get_class (plugin))), "Distortion Plugin");
    lilv_node_free (uri);
    lilv_world_free (world);
}
