// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reference counting and interface lookup for the VST3 objects the module's factory makes of its
// own. Built into the VST3 module only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow" // the SDK's own headers
#include <pluginterfaces/base/funknown.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <cstring>

namespace tarvik::vst3
{
/** Compares 16-byte IDs wherever they lie: a host's IDs need not be aligned as the SDK's own
    comparison (two 64-bit loads) assumes. */
inline bool sameId (const void* a, const void* b) noexcept { return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0; }

/** Adds a reference and hands out `object` as `Interface` when `interfaceId` names it. */
template <typename Interface, typename Object>
bool handOut (Object* object, const Steinberg::TUID interfaceId, void** result)
{
    if (! sameId (interfaceId, Interface::iid.toTUID()))
        return false;

    object->addRef();
    *result = static_cast<Interface*> (object);
    return true;
}

/** Reference counting for an object implementing `Interface`; it starts with one reference,
    its creator's. */
template <typename Interface>
class RefCountedBase : public Interface
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    virtual ~RefCountedBase() = default;

private:
    std::atomic<Steinberg::uint32> refCount { 1 };
};

/** Reference counting and interface lookup for an object implementing `Interface` and, through
    it, `Bases`. */
template <typename Interface, typename... Bases>
class RefCounted : public RefCountedBase<Interface>
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** result) override
    {
        if (result == nullptr)
            return Steinberg::kInvalidArgument;

        if (handOut<Interface> (this, interfaceId, result) || (handOut<Bases> (this, interfaceId, result) || ...))
            return Steinberg::kResultOk;

        *result = nullptr;
        return Steinberg::kNoInterface;
    }
};
} // namespace tarvik::vst3
