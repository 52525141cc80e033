// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vst3ModuleSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace tarvik::test
{
namespace
{
using ModuleEntryFn = bool (*) (void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = IPluginFactory* (*)();
} // namespace

LoadedVst3Module::LoadedVst3Module()
{
    // RTLD_NOW resolves every symbol while loading, so a missing dependency fails here instead of
    // in the middle of a test; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    handle = dlopen (TARVIK_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        ADD_FAILURE() << dlerror();
        return;
    }

    auto entry = reinterpret_cast<ModuleEntryFn> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactoryFn> (dlsym (handle, "GetPluginFactory"));
    // ModuleExit is only checked for here; the destructor looks it up again when it unloads.
    if (entry == nullptr || getFactory == nullptr || dlsym (handle, "ModuleExit") == nullptr)
    {
        ADD_FAILURE() << "the module lacks an entry point";
        return;
    }

    // GetPluginFactory is called only after ModuleEntry has reported success.
    if (! entry (handle))
    {
        ADD_FAILURE() << "ModuleEntry failed";
        return;
    }

    pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        ADD_FAILURE() << "GetPluginFactory gave no factory";
}

// The factory is released first, then ModuleExit runs, and dlclose comes last.
LoadedVst3Module::~LoadedVst3Module()
{
    if (handle == nullptr)
        return;

    if (pluginFactory != nullptr)
    {
        // A count of 0 here means the test held the factory's last reference.
        EXPECT_EQ (pluginFactory->release(), 0u) << "references to the factory left over";
    }

    if (auto exit = reinterpret_cast<ModuleExitFn> (dlsym (handle, "ModuleExit")))
    {
        EXPECT_TRUE (exit());
    }

    dlclose (handle);
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A negative request reads nothing, and a request is clamped to what is left: with 10 bytes at
    // position 8, asking for 4 copies 2. Reading at the end still returns kResultOk, with 0 bytes
    // read.
    const auto count = std::min ((size_t) std::max (numBytes, 0), bytes.size() - position);
    std::memcpy (buffer, bytes.data() + position, count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;

    // Writing overwrites from the position and grows the string past its end: with 10 bytes at
    // position 8, writing 4 replaces 2, appends 2 and leaves 12.
    bytes.replace (position, std::min ((size_t) numBytes, bytes.size() - position), static_cast<const char*> (buffer), (size_t) numBytes);
    position += (size_t) numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than the current-position and end modes counts from the start. Seeking past
    // the end is refused, which keeps position within bytes.size(), as read and write need.
    const auto base = mode == kIBSeekCur ? (int64) position : mode == kIBSeekEnd ? (int64) bytes.size() : 0;
    if (base + pos < 0 || base + pos > (int64) bytes.size())
        return kInvalidArgument;

    position = (size_t) (base + pos);
    if (result != nullptr)
        *result = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID interfaceId, void** object)
{
    if (std::memcmp (interfaceId, IBStream::iid.toTUID(), sizeof (TUID)) == 0
        || std::memcmp (interfaceId, FUnknown::iid.toTUID(), sizeof (TUID)) == 0)
    {
        // The caller gets its own reference and must release it.
        addRef();
        *object = this;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

CompatibilityAnswer askForCompatibility (IPluginFactory& factory)
{
    CompatibilityAnswer answer;
    void* object = nullptr;
    answer.createResult = factory.createInstance (asFid (compatibilityId), IPluginCompatibility::iid.toTUID(), &object);
    if (answer.createResult != kResultOk || object == nullptr)
        return answer;

    auto* compatibility = static_cast<IPluginCompatibility*> (object);
    MemoryStream stream;
    answer.queryResult = compatibility->getCompatibilityJSON (&stream);
    answer.json = stream.bytes;
    // One reference left means getCompatibilityJSON released every reference it took on the
    // stream.
    answer.streamReferencesAfter = stream.references;
    answer.referencesLeftOnRelease = compatibility->release();
    return answer;
}
} // namespace tarvik::test
