// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 bundle's description as LV2 hosts read it: through lilv, with the LV2
// specifications installed on the system and no other plug-ins in the search path.
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <string>

namespace
{
constexpr const char* pluginUri = "https://www.quillfen.com/plugins/tarvik";
constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* doap = "http://usefulinc.com/ns/doap#";

std::string str (const LilvNode* node) { return node != nullptr ? lilv_node_as_string (node) : std::string ("(none)"); }

/** One lilv world that sees the build tree's bundle and the system's LV2 specifications only,
    as `lv2info` does with LV2_PATH set to those two folders. */
class Lv2Description : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = lilv_world_new();
        // The bundle's parent: LV2_PATH names folders that hold bundles.
        const auto path = std::string (TARVIK_LV2_BUNDLE) + "/..:" + TARVIK_LV2_SPECIFICATIONS;
        auto* pathNode = lilv_new_string (world, path.c_str());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, pathNode);
        lilv_node_free (pathNode);
        lilv_world_load_all (world);
    }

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
