// What a VST3 host reads from the built module before it creates anything.
#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
using ModuleEntryFn = bool (*) (void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = IPluginFactory* (*)();

using ClassId = std::array<unsigned char, 16>;

constexpr ClassId componentId { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 };
constexpr ClassId controllerId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 };

ClassId toClassId (const TUID cid)
{
    ClassId id {};
    std::memcpy (id.data(), cid, id.size());
    return id;
}

std::string fromUtf16 (const char16* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result.push_back (static_cast<char> (*text));
    return result;
}

/** Loads the module as a host does and keeps the factory for the test's lifetime. */
class Vst3Module : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = dlopen (TARVIK_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();

        auto entry = reinterpret_cast<ModuleEntryFn> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactoryFn> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (entry, nullptr);
        ASSERT_NE (getFactory, nullptr);
        ASSERT_NE (dlsym (handle, "ModuleExit"), nullptr);
        ASSERT_TRUE (entry (handle));

        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();

        if (handle != nullptr)
        {
            if (auto exit = reinterpret_cast<ModuleExitFn> (dlsym (handle, "ModuleExit")))
            {
                EXPECT_TRUE (exit());
            }
            dlclose (handle);
        }
    }

    template <typename Interface>
    Interface* query()
    {
        Interface* result = nullptr;
        if (factory->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
            return nullptr;
        return result;
    }

    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (Vst3Module, FactoryInfoNamesTheVendorAndOffersUnicode)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quillfen");
    EXPECT_EQ (info.flags, 16);
    EXPECT_STRNE (info.url, "");
    EXPECT_NE (std::string (info.email).find ('@'), std::string::npos);
}

TEST_F (Vst3Module, PublishesComponentAndControllerWithTheirIdentity)
{
    struct Expected
    {
        const char* category;
        ClassId id;
    };
    // This framework version publishes no compatibility class.
    const std::array<Expected, 2> expected { { { "Audio Module Class", componentId },
                                               { "Component Controller Class", controllerId } } };

    ASSERT_EQ (factory->countClasses(), (int32) expected.size());

    auto* factory2 = query<IPluginFactory2>();
    auto* factory3 = query<IPluginFactory3>();
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (int32 i = 0; i < (int32) expected.size(); ++i)
    {
        SCOPED_TRACE (expected[(size_t) i].category);

        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
        EXPECT_STREQ (info.category, expected[(size_t) i].category);
        EXPECT_STREQ (info.name, "Tarvik");
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (toClassId (info.cid), expected[(size_t) i].id);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_STREQ (info2.category, expected[(size_t) i].category);
        EXPECT_STREQ (info2.name, "Tarvik");
        EXPECT_STREQ (info2.vendor, "Quillfen");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.11");
        EXPECT_STREQ (info2.subCategories, "Fx|Distortion");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (toClassId (info2.cid), expected[(size_t) i].id);

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (fromUtf16 (infoW.name), "Tarvik");
        EXPECT_EQ (fromUtf16 (infoW.vendor), "Quillfen");
        EXPECT_EQ (fromUtf16 (infoW.version), "1.0.0");
        EXPECT_EQ (fromUtf16 (infoW.sdkVersion), "VST 3.7.11");
        EXPECT_STREQ (infoW.subCategories, "Fx|Distortion");
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_EQ (toClassId (infoW.cid), expected[(size_t) i].id);
    }

    factory2->release();
    factory3->release();
}

TEST_F (Vst3Module, CreatesOnlyTheClassesItPublishes)
{
    struct Case
    {
        const char* what;
        ClassId id;
        bool creates;
    };
    const std::array<Case, 4> cases { {
        { "component", componentId, true },
        { "controller", controllerId, true },
        { "compatibility class of later versions", { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 }, false },
        { "unknown", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }, false },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FUnknown* object = nullptr;
        const auto result = factory->createInstance (reinterpret_cast<FIDString> (c.id.data()),
                                                     FUnknown::iid.toTUID(),
                                                     reinterpret_cast<void**> (&object));
        EXPECT_EQ (result == kResultOk, c.creates);
        EXPECT_EQ (object != nullptr, c.creates);

        if (object != nullptr)
            object->release();
    }
}
