// SPDX-License-Identifier: GPL-3.0-or-later
// What a VST3 host reads from the built module's factory, and what the factory creates, through
// the bundled SDK's interfaces alone.
#include "Vst3ModuleSupport.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace Steinberg;
using namespace tarvik::test;

namespace
{
// Copies the 16 id bytes into a ClassId so ids can be compared with == and printed.
ClassId toClassId (const TUID cid)
{
    ClassId id {};
    std::memcpy (id.data(), cid, id.size());
    return id;
}

// Two upper-case hex digits per byte, in byte order; digits has room for the two digits and the
// terminating null.
std::string hex (const ClassId& id)
{
    std::string text;
    char digits[3];
    for (auto byte : id)
    {
        std::snprintf (digits, sizeof (digits), "%02X", byte);
        text += digits;
    }
    return text;
}

// Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII names compared here,
// and stops at the first zero unit.
std::string fromUtf16 (const char16* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result.push_back (static_cast<char> (*text));
    return result;
}

struct ExpectedClass
{
    const char* category;
    const char* subCategories;
    ClassId id;
};

// The factory's classes in index order, with the category and sub-categories each must report; the
// compatibility class has none.
const ExpectedClass expectedClasses[] = { { "Audio Module Class", "Fx|Distortion", componentId },
                                          { "Component Controller Class", "Fx|Distortion", controllerId },
                                          { "Plugin Compatibility Class", "", compatibilityId } };
constexpr int32 expectedClassCount = (int32) std::size (expectedClasses);

class Vst3Factory : public ::testing::Test
{
protected:
    // If the module's factory could not be had, the test fails here and its body, which
    // dereferences the factory, never runs.
    void SetUp() override { ASSERT_NE (module.factory(), nullptr); }

    LoadedVst3Module module;
};
} // namespace

// The flags must be exactly kUnicode, so neither discardable flag may be set.
TEST_F (Vst3Factory, FactoryInfoNamesTheVendorItsAddressesAndOffersUnicode)
{
    PFactoryInfo info {};
    ASSERT_EQ (module.factory()->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quillfen");
    EXPECT_STREQ (info.url, "https://www.quillfen.com");
    EXPECT_STREQ (info.email, "mailto:support@quillfen.com");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

// Each class is read through all three record forms, which must agree on category, name, id and
// cardinality.
TEST_F (Vst3Factory, PublishesThreeClassesInAllThreeRecordForms)
{
    auto* factory = module.factory();
    auto* factory2 = module.query<IPluginFactory2>();
    auto* factory3 = module.query<IPluginFactory3>();
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    ASSERT_EQ (factory->countClasses(), expectedClassCount);

    for (int32 i = 0; i < expectedClassCount; ++i)
    {
        const auto& expected = expectedClasses[i];
        SCOPED_TRACE (expected.category);

        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Tarvik");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (toClassId (info.cid), expected.id);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Tarvik");
        EXPECT_STREQ (info2.vendor, "Quillfen");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.11");
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (toClassId (info2.cid), expected.id);

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_EQ (fromUtf16 (infoW.name), "Tarvik");
        EXPECT_EQ (fromUtf16 (infoW.vendor), "Quillfen");
        EXPECT_EQ (fromUtf16 (infoW.version), "1.0.0");
        EXPECT_EQ (fromUtf16 (infoW.sdkVersion), "VST 3.7.11");
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (toClassId (infoW.cid), expected.id);

        // Prints each class on one row so the published table can be read in the test log.
        std::printf ("class %d: %-28s %-15s %s  %s by %s, %s, %s, flags %u, cardinality 0x%X\n", (int) i,
                     ("\"" + std::string (info2.category) + "\"").c_str(),
                     ("\"" + std::string (info2.subCategories) + "\"").c_str(),
                     hex (toClassId (info2.cid)).c_str(), info2.name, info2.vendor, info2.version,
                     info2.sdkVersion, info2.classFlags, (unsigned) info2.cardinality);
    }

    // One below the first index and one past the last must both be refused with kInvalidArgument
    // by every form.
    for (const auto index : { (int32) -1, expectedClassCount })
    {
        SCOPED_TRACE ("index " + std::to_string (index));
        PClassInfo info {};
        PClassInfo2 info2 {};
        PClassInfoW infoW {};
        EXPECT_EQ (factory->getClassInfo (index, &info), kInvalidArgument);
        EXPECT_EQ (factory2->getClassInfo2 (index, &info2), kInvalidArgument);
        EXPECT_EQ (factory3->getClassInfoUnicode (index, &infoW), kInvalidArgument);
    }

    EXPECT_EQ (factory2->release(), 2u); // the module's own and factory3's remain
    // After this only the module's own reference remains, keeping the factory alive for the
    // fixture's module.
    EXPECT_EQ (factory3->release(), 1u);
}

TEST_F (Vst3Factory, CreatesThePublishedClassesWithTheirInterfacesAndNothingElse)
{
    // An id that matches no published class.
    const ClassId unknownId { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

    struct Case
    {
        const char* what;
        ClassId id;
        const TUID& iid;
        tresult result;
    };
    // Each published class is created as FUnknown, and compatibility also as its own interface; an
    // interface a class lacks, or an unknown id, must give kNoInterface.
    const Case cases[] = {
        { "component", componentId, FUnknown::iid.toTUID(), kResultOk },
        { "component as IComponent", componentId, Vst::IComponent::iid.toTUID(), kResultOk },
        { "controller", controllerId, FUnknown::iid.toTUID(), kResultOk },
        { "compatibility", compatibilityId, FUnknown::iid.toTUID(), kResultOk },
        { "compatibility as IPluginCompatibility", compatibilityId, IPluginCompatibility::iid.toTUID(), kResultOk },
        { "compatibility as IComponent", compatibilityId, Vst::IComponent::iid.toTUID(), kNoInterface },
        { "compatibility as IPluginFactory", compatibilityId, IPluginFactory::iid.toTUID(), kNoInterface },
        { "controller as IPluginCompatibility", controllerId, IPluginCompatibility::iid.toTUID(), kNoInterface },
        { "unknown", unknownId, FUnknown::iid.toTUID(), kNoInterface },
        { "unknown as IPluginCompatibility", unknownId, IPluginCompatibility::iid.toTUID(), kNoInterface },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        void* object = nullptr;
        EXPECT_EQ (module.factory()->createInstance (asFid (c.id), c.iid, &object), c.result);
        // On success the object must be set, and on failure it must stay null.
        EXPECT_EQ (object != nullptr, c.result == kResultOk);

        if (object == nullptr)
            continue;

        // The compatibility object's count is the only one checked; the component and controller
        // counts are left unchecked.
        const auto remaining = static_cast<FUnknown*> (object)->release();
        if (std::memcmp (c.id.data(), compatibilityId.data(), c.id.size()) == 0)
        {
            EXPECT_EQ (remaining, 0u) << "the caller held the only reference";
        }
    }

    // A null class id or a null interface id must be refused with kInvalidArgument and leave
    // object null.
    void* object = nullptr;
    EXPECT_EQ (module.factory()->createInstance (nullptr, FUnknown::iid.toTUID(), &object), kInvalidArgument);
    EXPECT_EQ (module.factory()->createInstance (asFid (compatibilityId), nullptr, &object), kInvalidArgument);
    EXPECT_EQ (object, nullptr);
}

// Each query makes the object write its JSON into a stream; afterwards the stream holds only its
// own reference, and the object's last release leaves zero.
TEST_F (Vst3Factory, CompatibilityObjectDeclaresNoReplacedClassesAndReleasesCleanly)
{
    // Twice: the temporary processor of the first query leaves nothing behind that the second trips on.
    for (int query = 0; query < 2; ++query)
    {
        SCOPED_TRACE ("query " + std::to_string (query));
        const auto answer = askForCompatibility (*module.factory());
        EXPECT_EQ (answer.createResult, kResultOk);
        EXPECT_EQ (answer.queryResult, kResultTrue);
        EXPECT_EQ (answer.json, "[]");
        EXPECT_EQ (answer.streamReferencesAfter, 1u);
        EXPECT_EQ (answer.referencesLeftOnRelease, 0u);
    }

    void* object = nullptr;
    ASSERT_EQ (module.factory()->createInstance (asFid (compatibilityId), IPluginCompatibility::iid.toTUID(), &object), kResultOk);
    auto* compatibility = static_cast<IPluginCompatibility*> (object);
    // A null stream is refused with kInvalidArgument rather than written to.
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), kInvalidArgument);

    // Every interface it hands out counts a reference of its own.
    void* asUnknown = nullptr;
    // Counts from here: 1 from createInstance and 1 from queryInterface, so addRef makes 3, and
    // each release steps down until the last one gives 0.
    ASSERT_EQ (compatibility->queryInterface (FUnknown::iid, &asUnknown), kResultOk);
    EXPECT_EQ (compatibility->addRef(), 3u);
    EXPECT_EQ (compatibility->release(), 2u);
    EXPECT_EQ (static_cast<FUnknown*> (asUnknown)->release(), 1u);
    EXPECT_EQ (compatibility->release(), 0u);
}

// The factory must give itself out for FUnknown and all three factory interfaces, and refuse any
// interface it does not implement.
TEST_F (Vst3Factory, AnswersForEveryInterfaceOfAFactoryAndCountsItsReferences)
{
    struct Case
    {
        const char* what;
        const TUID& iid;
        bool offered;
    };
    const Case cases[] = { { "FUnknown", FUnknown::iid.toTUID(), true },
                           { "IPluginFactory", IPluginFactory::iid.toTUID(), true },
                           { "IPluginFactory2", IPluginFactory2::iid.toTUID(), true },
                           { "IPluginFactory3", IPluginFactory3::iid.toTUID(), true },
                           { "IPluginCompatibility", IPluginCompatibility::iid.toTUID(), false },
                           { "IComponent", Vst::IComponent::iid.toTUID(), false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // object starts non-null, so a refused query must set it to null itself to pass.
        void* object = reinterpret_cast<void*> (1);
        EXPECT_EQ (module.factory()->queryInterface (c.iid, &object), c.offered ? kResultOk : kNoInterface);
        EXPECT_EQ (object != nullptr, c.offered);

        // Each successful query adds one reference; releasing it here brings the count back to the
        // test's first one.
        if (object != nullptr)
        {
            EXPECT_EQ (static_cast<FUnknown*> (object)->release(), 1u) << "the test's first reference remains";
        }
    }
}
