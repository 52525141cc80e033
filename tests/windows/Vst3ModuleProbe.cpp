// Loads the Windows VST3 module as a host does (LoadLibrary, InitDll, GetPluginFactory, ExitDll)
// and checks its factory's classes. Cross-compiled with the Windows build and run under Wine by
// scripts/test-windows.sh; prints what it finds and exits non-zero on any difference.
#include <windows.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace
{
using ClassId = std::array<unsigned char, 16>;

// The same class IDs as the Linux module's. On Windows the SDK lays an ID out as a COM GUID
// (first 32-bit and next two 16-bit fields little-endian), so the factory's bytes differ from
// Linux's, which hands out the same four 32-bit words big-endian.
constexpr ClassId asComGuid (ClassId id)
{
    return { id[3], id[2], id[1], id[0], id[5], id[4], id[7], id[6],
             id[8], id[9], id[10], id[11], id[12], id[13], id[14], id[15] };
}

struct ExpectedClass
{
    const char* category;
    ClassId linuxId;
};

const ExpectedClass expectedClasses[] {
    { "Audio Module Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 } },
    { "Component Controller Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 } },
    { "Plugin Compatibility Class", { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 } },
};

int failures = 0;

void check (bool ok, const char* what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAILED", what);
    failures += ok ? 0 : 1;
}

void printId (const char* label, const unsigned char* id)
{
    std::printf ("  %s ", label);
    for (int i = 0; i < 16; ++i)
        std::printf ("%02X", id[i]);
    std::printf ("\n");
}

using EntryPoint = bool (*)();
using FactoryEntryPoint = IPluginFactory* (PLUGIN_API*) ();
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s path\\to\\Tarvik.vst3\\Contents\\x86_64-win\\Tarvik.vst3\n", argv[0]);
        return 2;
    }

    HMODULE module = LoadLibraryA (argv[1]);
    check (module != nullptr, "the module loads");
    if (module == nullptr)
        return 1;

    auto initDll = reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    auto exitDll = reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto getFactory = reinterpret_cast<FactoryEntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    check (initDll != nullptr && exitDll != nullptr && getFactory != nullptr, "it exports InitDll, ExitDll and GetPluginFactory");
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        return 1;

    check (initDll(), "InitDll succeeds");
    IPluginFactory* factory = getFactory();
    check (factory != nullptr, "GetPluginFactory gives a factory");

    if (factory != nullptr)
    {
        PFactoryInfo info {};
        check (factory->getFactoryInfo (&info) == kResultOk && std::strcmp (info.vendor, "Quillfen") == 0,
               "the factory names the vendor");

        const int32 count = factory->countClasses();
        std::printf ("  classes: %d\n", (int) count);
        check (count == (int32) std::size (expectedClasses), "the factory has 3 classes");

        for (int32 i = 0; i < count && i < (int32) std::size (expectedClasses); ++i)
        {
            PClassInfo classInfo {};
            const auto& expected = expectedClasses[i];
            const ClassId windowsId = asComGuid (expected.linuxId);
            factory->getClassInfo (i, &classInfo);
            std::printf ("  class %d: \"%s\" \"%s\"\n", (int) i, classInfo.category, classInfo.name);
            printId ("id", reinterpret_cast<const unsigned char*> (classInfo.cid));
            check (std::strcmp (classInfo.category, expected.category) == 0 && std::strcmp (classInfo.name, "Tarvik") == 0,
                   expected.category);
            check (std::memcmp (classInfo.cid, windowsId.data(), 16) == 0,
                   "its ID is the Linux module's, laid out as a COM GUID");
        }

        check (factory->release() == 0, "releasing the factory drops its last reference");
    }

    check (exitDll(), "ExitDll succeeds");
    FreeLibrary (module);
    std::printf ("%s\n", failures == 0 ? "all checks passed" : "some checks FAILED");
    return failures == 0 ? 0 : 1;
}
