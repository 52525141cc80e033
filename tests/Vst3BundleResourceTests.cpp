// SPDX-License-Identifier: GPL-3.0-or-later
// What a VST3 host reads from the bundle without loading its code: moduleinfo.json against the
// factory of the module loaded with dlopen (so the two cannot drift apart), and the editor's
// snapshots against the editor drawn here.
#include "EditorTestSupport.h"
#include "TestHosting.h"
#include "Vst3ModuleSupport.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

using namespace Steinberg;
using namespace tarvik::test;

namespace
{
// A host reads these files from the bundle without loading its code.
juce::File resources() { return builtVst3Bundle().getChildFile ("Contents/Resources"); }

// The 16 raw id bytes as 32 upper-case hex digits with no separators, the form in which
// moduleinfo.json and the snapshot file names carry a class id.
juce::String hexOf (const TUID id) { return juce::String::toHexString (id, 16, 0).toUpperCase(); }

// A parse failure is reported but not fatal; the caller then gets a void var, and its field
// comparisons fail one by one.
juce::var moduleInfo()
{
    juce::var info;
    const auto file = resources().getChildFile ("moduleinfo.json");
    EXPECT_TRUE (juce::JSON::parse (file.loadFileAsString(), info).wasOk()) << file.getFullPathName();
    return info;
}

// Index 0 of the factory must be the audio module, whose id names the snapshot files.
juce::String audioModuleClassId()
{
    LoadedVst3Module module;
    PClassInfo info {};
    EXPECT_EQ (module.factory()->getClassInfo (0, &info), kResultOk);
    EXPECT_STREQ (info.category, "Audio Module Class");
    return hexOf (info.cid);
}

// A missing or unreadable file gives a null image, which the callers' isValid checks report.
juce::Image loadPng (const juce::File& file)
{
    juce::FileInputStream stream (file);
    return stream.openedOk() ? juce::PNGImageFormat().decodeImage (stream) : juce::Image();
}

/** The largest difference of any colour channel at any pixel, and the mean over all of them. */
struct Difference
{
    int largest = 0;
    double mean = 0.0;
};

// Alpha is ignored, and both images are read at a's coordinates. Example: a 2 x 1 image with one
// red value off by 1 gives largest 1 and mean 1/6.
Difference differenceOf (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto delta : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
            {
                d.largest = std::max (d.largest, std::abs (delta));
                sum += std::abs (delta);
            }
        }

    // Divided by three values per pixel, so the mean is per channel value on the 0 to 255 scale.
    d.mean = sum / (3.0 * a.getWidth() * a.getHeight());
    return d;
}

/** Each 2 x 2 block of pixels averaged into one. */
juce::Image halved (const juce::Image& image)
{
    // An odd last row or column is dropped by the integer halving. Adding 2 before dividing by 4
    // rounds to nearest: a sum of 5 gives 1, a sum of 6 gives 2.
    juce::Image result (juce::Image::ARGB, image.getWidth() / 2, image.getHeight() / 2, true);

    for (int y = 0; y < result.getHeight(); ++y)
        for (int x = 0; x < result.getWidth(); ++x)
        {
            int sums[3] {};

            for (const auto& [dx, dy] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
            {
                const auto p = image.getPixelAt (2 * x + dx, 2 * y + dy);
                sums[0] += p.getRed(), sums[1] += p.getGreen(), sums[2] += p.getBlue();
            }

            result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((sums[0] + 2) / 4), (juce::uint8) ((sums[1] + 2) / 4),
                                                   (juce::uint8) ((sums[2] + 2) / 4)));
        }

    return result;
}
} // namespace

// Every factory field in moduleinfo.json must match what the loaded module reports, and the
// Compatibility entry must equal the object's JSON; both are re-serialised so that only content,
// not spacing, is compared.
TEST (ModuleInfo, FactoryInfoAndCompatibilityAreTheModules)
{
    const auto info = moduleInfo();
    LoadedVst3Module module;
    ASSERT_NE (module.factory(), nullptr);

    PFactoryInfo factoryInfo {};
    ASSERT_EQ (module.factory()->getFactoryInfo (&factoryInfo), kResultOk);
    const auto factory = info["Factory Info"];
    EXPECT_EQ (factory["Vendor"].toString(), factoryInfo.vendor);
    EXPECT_EQ (factory["URL"].toString(), factoryInfo.url);
    EXPECT_EQ (factory["E-Mail"].toString(), factoryInfo.email);
    EXPECT_EQ ((bool) factory["Flags"]["Unicode"], (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
    EXPECT_EQ ((bool) factory["Flags"]["Classes Discardable"], (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
    EXPECT_EQ ((bool) factory["Flags"]["Component Non Discardable"], (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);

    EXPECT_EQ (info["Name"].toString(), "Tarvik");

    juce::var declared;
    ASSERT_TRUE (juce::JSON::parse (askForCompatibility (*module.factory()).json, declared).wasOk());
    EXPECT_EQ (juce::JSON::toString (info["Compatibility"], true), juce::JSON::toString (declared, true));
}

TEST (ModuleInfo, ClassesAreTheFactorysInOrderWithEveryField)
{
    // Entry i is compared with class i, so moduleinfo.json must list the classes in the factory's
    // index order.
    const auto classes = moduleInfo()["Classes"];
    LoadedVst3Module module;
    auto* factory2 = module.query<IPluginFactory2>();
    ASSERT_NE (factory2, nullptr);

    ASSERT_TRUE (classes.isArray());
    ASSERT_EQ (classes.size(), factory2->countClasses());

    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 expected {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &expected), kResultOk);
        const auto entry = classes[i];
        SCOPED_TRACE (expected.category);

        EXPECT_EQ (entry["CID"].toString(), hexOf (expected.cid));
        EXPECT_EQ (entry["Category"].toString(), expected.category);
        EXPECT_EQ (entry["Name"].toString(), expected.name);
        EXPECT_EQ (entry["Vendor"].toString(), expected.vendor);
        EXPECT_EQ (entry["Version"].toString(), expected.version);
        EXPECT_EQ (entry["SDKVersion"].toString(), expected.sdkVersion);
        EXPECT_EQ ((juce::int64) entry["Class Flags"], (juce::int64) expected.classFlags);
        EXPECT_EQ ((juce::int64) entry["Cardinality"], (juce::int64) expected.cardinality);

        // The JSON holds sub-categories as an array while the factory gives one string, so the
        // array is joined with the same '|' separator.
        juce::StringArray subCategories;
        for (const auto& s : *entry["Sub Categories"].getArray())
            subCategories.add (s.toString());
        EXPECT_EQ (subCategories.joinIntoString ("|"), expected.subCategories);

        // Only the audio module entry carries the bundle's version and two snapshot entries, whose
        // paths are relative to the bundle directory.
        if (juce::String (expected.category) == "Audio Module Class")
        {
            EXPECT_EQ (moduleInfo()["Version"].toString(), expected.version);
            ASSERT_EQ (entry["Snapshots"].size(), 2);

            for (const auto& snapshot : *entry["Snapshots"].getArray())
                EXPECT_TRUE (builtVst3Bundle().getChildFile (snapshot["Path"].toString()).existsAsFile()) << snapshot["Path"].toString();
        }
    }

    // query hands over a reference of its own, which is given back here.
    factory2->release();
}

// The editor is drawn here at its own size and compared with both snapshot files, which are named
// after the audio module's class id.
TEST (BundleSnapshots, NamedAfterTheAudioModuleAtTheEditorsSizeAndTwiceIt)
{
    TarvikAudioProcessor processor;
    OpenEditor open { processor };
    const auto drawnHere = open.editor().createComponentSnapshot (open.editor().getLocalBounds());

    const auto snapshots = resources().getChildFile ("Snapshots");
    const auto classId = audioModuleClassId();
    const auto single = loadPng (snapshots.getChildFile (classId + "_snapshot.png"));
    const auto twice = loadPng (snapshots.getChildFile (classId + "_snapshot_2.0x.png"));
    ASSERT_TRUE (single.isValid());
    ASSERT_TRUE (twice.isValid());

    EXPECT_EQ (single.getBounds(), open.editor().getLocalBounds());
    EXPECT_EQ (twice.getBounds(), open.editor().getLocalBounds() * 2);

    // Drawn by the same code at one pixel per point: the same picture.
    const auto same = differenceOf (single, drawnHere);
    // A difference of 1 per channel allows for rounding between the stored PNG and this drawing.
    EXPECT_LE (same.largest, 1) << "mean " << same.mean;

    // At two pixels per point, each 2 x 2 block averages to about the pixel drawn at one: edges
    // and text are drawn sharper, so single pixels differ while the picture as a whole does not.
    const auto scaled = differenceOf (halved (twice), drawnHere);
    // The figures are printed on every run, so the margin left under the limit shows in the log.
    std::printf ("2x snapshot halved against the 1x drawing: mean %.2f, largest %d (of 255)\n", scaled.mean, scaled.largest);
    EXPECT_LT (scaled.mean, 3.0);
}
