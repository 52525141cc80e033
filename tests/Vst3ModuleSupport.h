// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The built VST3 module loaded as a host loads it, with the bundled SDK's interfaces and no
// framework hosting in between.
#include "Vst3PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <atomic>
#include <string>

namespace tarvik::test
{
/** A class ID's 16 bytes in the order the factory hands them out. */
using ClassId = std::array<unsigned char, 16>;

inline constexpr ClassId componentId { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 };
inline constexpr ClassId controllerId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 };
inline constexpr ClassId compatibilityId { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 };

inline Steinberg::FIDString asFid (const ClassId& id) { return reinterpret_cast<Steinberg::FIDString> (id.data()); }

/** dlopen, ModuleEntry and GetPluginFactory on construction; on destruction the factory is
    released, which must be its last reference, then ModuleExit and dlclose. Fails the calling
    test on any error. */
class LoadedVst3Module
{
public:
    LoadedVst3Module();
    ~LoadedVst3Module();

    /** Null when loading failed. */
    Steinberg::IPluginFactory* factory() const noexcept { return pluginFactory; }

    /** The factory's other interface, with a reference of its own, or null. */
    template <typename Interface>
    Interface* query() const
    {
        void* result = nullptr;
        if (pluginFactory->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
            return nullptr;
        return static_cast<Interface*> (result);
    }

private:
    void* handle = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

/** A growing memory stream as a host hands one to the plug-in; counts its references. */
class MemoryStream : public Steinberg::IBStream
{
public:
    std::string bytes;
    std::atomic<Steinberg::uint32> references { 1 };

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; } // lives on the stack

private:
    size_t position = 0;
};

/** What a host gets from asking the factory's compatibility class for its JSON. */
struct CompatibilityAnswer
{
    Steinberg::tresult createResult = Steinberg::kResultFalse;
    Steinberg::tresult queryResult = Steinberg::kResultFalse;
    std::string json;
    Steinberg::uint32 referencesLeftOnRelease = 1; // 0: the object went away with the last one
    Steinberg::uint32 streamReferencesAfter = 0;   // 1: the object kept none of the stream's
};

CompatibilityAnswer askForCompatibility (Steinberg::IPluginFactory& factory);
} // namespace tarvik::test
