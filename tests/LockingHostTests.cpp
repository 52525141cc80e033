// SPDX-License-Identifier: GPL-3.0-or-later
// The built VST3 in a host that holds its own (non-recursive) lock across the state calls of a
// preset load and takes it again in its component handler, as Ardour does. A handler call made
// while the lock is held would hang such a host for good; here it fails the test instead.
#include "FactoryPresets.h"
#include "HostState.h"
#include "Vst3ModuleSupport.h"
#include "Vst3PresetFile.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>
#include <mutex>

using namespace Steinberg;
using namespace tarvik;

namespace
{
/** A lock that, like a plain mutex, cannot be taken twice, and can be tried without waiting. */
class HostLock
{
public:
    // compare_exchange_strong turns held from false to true only if it was false. A second attempt
    // while held returns false at once instead of waiting, so a re-entrant call is detected rather
    // than deadlocking the test.
    bool tryLock() noexcept
    {
        auto expected = false;
        return held.compare_exchange_strong (expected, true);
    }

    // No owner check: whoever took the lock must release it.
    void unlock() noexcept { held = false; }

private:
    std::atomic<bool> held { false };
};

/** The host's component handler: restarts and dirty marks take the host's lock. */
class LockingHandler : public Vst::IComponentHandler,
                       public Vst::IComponentHandler2
{
public:
    explicit LockingHandler (HostLock& l) : lock (l) {}

    // Handler calls that found the lock free and went through normally.
    std::atomic<int> restarts { 0 }, dirtyMarks { 0 };

    // Returns a copy taken under the record mutex, so it can be read while the handler might still
    // be appending.
    std::vector<std::string> callsUnderLock() const
    {
        const std::lock_guard<std::mutex> guard (record);
        return blocked;
    }

    // Records the flags with the call, for example "restartComponent 1".
    tresult PLUGIN_API restartComponent (int32 flags) override { return takeLock ("restartComponent " + std::to_string (flags), restarts); }
    tresult PLUGIN_API setDirty (TBool) override { return takeLock ("setDirty", dirtyMarks); }

    // Edits are accepted and ignored; only restarts and dirty marks touch the lock.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return kNotImplemented; }
    tresult PLUGIN_API startGroupEdit() override { return kNotImplemented; }
    tresult PLUGIN_API finishGroupEdit() override { return kNotImplemented; }

    // FUnknown and IComponentHandler both resolve to the IComponentHandler base, giving one
    // identity. Each successful query adds a reference, which the plug-in must release.
    tresult PLUGIN_API queryInterface (const TUID id, void** object) override
    {
        const auto is = [&] (const FUID& iid) { return std::memcmp (id, iid.toTUID(), sizeof (TUID)) == 0; };

        if (is (Vst::IComponentHandler::iid) || is (FUnknown::iid))
            *object = static_cast<Vst::IComponentHandler*> (this);
        else if (is (Vst::IComponentHandler2::iid))
            *object = static_cast<Vst::IComponentHandler2*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }

        addRef();
        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }
    // Never deletes, since the handler is a fixture member. The count starts at 1 for the test's
    // own reference, which TearDown checks.
    uint32 PLUGIN_API release() override { return --references; } // lives in the test

    std::atomic<uint32> references { 1 };

private:
    // If the lock is free, the call takes it and drops it at once, counted as an ordinary call. If
    // it is held, the call is one the host would block on. It is recorded and answered with
    // kResultOk so the test carries on.
    tresult takeLock (const std::string& call, std::atomic<int>& count)
    {
        if (! lock.tryLock())
        {
            // Where Ardour would wait on itself.
            const std::lock_guard<std::mutex> guard (record);
            blocked.push_back (call);
            return kResultOk;
        }

        ++count;
        lock.unlock();
        return kResultOk;
    }

    HostLock& lock;
    mutable std::mutex record;
    std::vector<std::string> blocked;
};

// Returns null for a null object or a refused interface. On success the caller owns one reference
// and must release it.
template <typename Interface>
Interface* queried (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

/** One instance of the built VST3 as a host keeps it: component and controller created by the
    factory, initialised, connected to each other and given the locking handler. */
class LockingHost : public ::testing::Test
{
protected:
    // Order follows a host: create both parts, initialise them, connect them each way, hand over
    // the handler, then pass the component state to the controller.
    void SetUp() override
    {
        auto* factory = module.factory();
        ASSERT_NE (factory, nullptr);
        ASSERT_EQ (factory->createInstance (test::asFid (test::componentId), Vst::IComponent::iid.toTUID(), (void**) &component), kResultOk);
        ASSERT_EQ (factory->createInstance (test::asFid (test::controllerId), Vst::IEditController::iid.toTUID(), (void**) &controller), kResultOk);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);

        componentPoint = queried<Vst::IConnectionPoint> (component);
        controllerPoint = queried<Vst::IConnectionPoint> (controller);
        ASSERT_NE (componentPoint, nullptr);
        ASSERT_NE (controllerPoint, nullptr);
        ASSERT_EQ (componentPoint->connect (controllerPoint), kResultOk);
        ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);

        ASSERT_EQ (controller->setComponentHandler (&handler), kResultTrue);

        // The controller learns the component's state at once, as Ardour's instance does.
        test::MemoryStream state;
        ASSERT_EQ (component->getState (&state), kResultOk);
        // getState leaves the stream at its end, so it is rewound before the controller reads it.
        // This runs under the lock, as in a host.
        underLock ([&] { state.seek (0, IBStream::kIBSeekSet, nullptr); controller->setComponentState (&state); });
    }

    // Teardown runs in reverse. The handler is removed first so teardown calls cannot reach it,
    // connections are undone before release, and terminate precedes release. The null checks cover
    // a SetUp that stopped at a failed ASSERT partway.
    void TearDown() override
    {
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        // A count back at 1 means every addRef the plug-in made was matched by a release.
        EXPECT_EQ (handler.references, 1u) << "the plug-in kept references to the host's handler";
    }

    // An ASSERT here only returns from this helper. If the lock is already held, the call is
    // skipped and the test fails.
    template <typename Call>
    void underLock (Call&& call)
    {
        ASSERT_TRUE (lock.tryLock());
        call();
        lock.unlock();
    }

    /** A preset file loaded as Ardour loads one: under the lock, the component state to the
        component and then to the controller, and the controller's own state to the controller. */
    void loadPresetFile (const juce::MemoryBlock& file)
    {
        // The layout gives each chunk's offset and size by its four-character id. "Comp" is
        // required; "Cont" is optional.
        const auto layout = host::readPresetFileLayout (file);
        ASSERT_TRUE (layout.has_value());
        const auto* comp = layout->find ("Comp");
        ASSERT_NE (comp, nullptr);

        const auto fill = [&] (test::MemoryStream& stream, const host::PresetChunk& chunk)
        {
            stream.bytes.assign (static_cast<const char*> (file.getData()) + chunk.offset, (size_t) chunk.size);
        };

        underLock ([&]
        {
            test::MemoryStream componentState;
            fill (componentState, *comp);
            EXPECT_EQ (component->setState (&componentState), kResultOk);
            // The same stream is rewound so the controller reads the component state from its
            // start.
            componentState.seek (0, IBStream::kIBSeekSet, nullptr);
            // The framework's controller answers "not implemented", which hosts accept.
            const auto answer = controller->setComponentState (&componentState);
            EXPECT_TRUE (answer == kResultOk || answer == kNotImplemented) << answer;

            if (const auto* cont = layout->find ("Cont"))
            {
                test::MemoryStream controllerState;
                fill (controllerState, *cont);
                controller->setState (&controllerState);
            }
        });
    }

    juce::MemoryBlock componentSettings()
    {
        test::MemoryStream state;
        EXPECT_EQ (component->getState (&state), kResultOk);
        // The first 16 bytes are the settings chunk. jmin keeps a shorter state from being
        // over-read.
        return juce::MemoryBlock (state.bytes.data(), juce::jmin ((size_t) 16, state.bytes.size()));
    }

    // Finds bypass by its kIsBypass flag rather than a fixed ID. Returns 0 after recording a
    // failure.
    Vst::ParamID bypassId()
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                return info.id;
        }

        ADD_FAILURE() << "no bypass parameter";
        return 0;
    }

    test::LoadedVst3Module module;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    HostLock lock;
    LockingHandler handler { lock };
};

juce::MemoryBlock presetFileBytes (std::string_view name)
{
    juce::MemoryBlock bytes;
    // Preset files sit in the TARVIK_VST3_PRESETS directory, named after the preset with
    // ".vstpreset" appended.
    const auto file = juce::File (TARVIK_VST3_PRESETS).getChildFile (juce::String (name.data(), name.size()) + ".vstpreset");
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

/** A preset file with the framework's trailer saying Bypass is on. */
juce::MemoryBlock withBypassOn (const juce::MemoryBlock& presetFile)
{
    const auto layout = host::readPresetFileLayout (presetFile);
    const auto* comp = layout ? layout->find ("Comp") : nullptr;
    if (comp == nullptr)
        return {};

    // Trailer layout: 8 zero bytes, the ValueTree, an 8-byte count of the tree's bytes, then the
    // marker text. If the tree takes 40 bytes, the data is 48 bytes long when the count is
    // written, and 48 - 8 = 40 is stored.
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", true, nullptr);
    privateData.writeToStream (trailer);
    trailer.writeInt64 ((juce::int64) trailer.getDataSize() - 8);
    trailer << "JUCEPrivateData";

    // The same file with its component state's trailer replaced; chunks after it move along.
    juce::MemoryBlock result (presetFile.getData(), (size_t) comp->offset + 16);
    result.append (trailer.getData(), trailer.getDataSize());
    // shift is the new component chunk size minus the old one. For example, an old chunk of 100
    // bytes replaced by 16 + 60 bytes gives -24.
    const auto shift = (juce::int64) result.getSize() - (comp->offset + comp->size);
    const auto rest = comp->offset + comp->size;
    result.append (presetFile.begin() + rest, presetFile.getSize() - (size_t) rest);

    auto* bytes = static_cast<char*> (result.getData());
    // The chunk list offset is held in 8 bytes at byte 40 of the file and copied in native byte
    // order. The list lies after the component chunk, so it moves by shift.
    const auto listOffset = layout->listOffset + shift;
    std::memcpy (bytes + 40, &listOffset, 8);
    for (size_t i = 0; i < layout->chunks.size(); ++i)
    {
        auto chunk = layout->chunks[i];
        // The component chunk keeps its offset but changes size by shift. Chunks after it move by
        // shift; chunks before it stay put.
        if (chunk.offset == comp->offset)
            chunk.size += shift;
        else if (chunk.offset > comp->offset)
            chunk.offset += shift;
        // List entries are 20 bytes each, following 8 header bytes: a 4-byte id, an 8-byte offset
        // and an 8-byte size. For entry 2, the offset goes at listOffset + 8 + 40 + 4.
        std::memcpy (bytes + listOffset + 8 + (juce::int64) i * 20 + 4, &chunk.offset, 8);
        std::memcpy (bytes + listOffset + 8 + (juce::int64) i * 20 + 12, &chunk.size, 8);
    }

    return result;
}
} // namespace

TEST_F (LockingHost, LoadsEveryFactoryPresetWithoutCallingTheHandlerUnderTheHostsLock)
{
    // Every preset is loaded in turn into the same instance. Each must leave exactly its own
    // settings chunk.
    for (const auto& preset : presets::factoryPresets())
    {
        SCOPED_TRACE (std::string (preset.name));
        loadPresetFile (presetFileBytes (preset.name));
        EXPECT_EQ (componentSettings(), host::makeStateChunk (preset.drive, preset.tone, preset.level, preset.effectOn));
    }

    // An empty list means no handler call came while the host's lock was held.
    EXPECT_EQ (handler.callsUnderLock(), std::vector<std::string> {});
}

TEST_F (LockingHost, APresetThatSwitchesBypassShowsInTheControllerWithoutACallUnderTheLock)
{
    const auto& preset = presets::factoryPresets().front();
    const auto bypassed = withBypassOn (presetFileBytes (preset.name));
    ASSERT_TRUE (host::readPresetFileLayout (bypassed).has_value());

    const auto bypass = bypassId();
    // Bypass starts off in the controller.
    ASSERT_EQ (controller->getParamNormalized (bypass), 0.0);
    loadPresetFile (bypassed);

    // The controller must show bypass on after the load, yet without any handler call under the
    // lock.
    EXPECT_EQ (controller->getParamNormalized (bypass), 1.0);
    EXPECT_EQ (componentSettings(), host::makeStateChunk (preset.drive, preset.tone, preset.level, preset.effectOn));
    EXPECT_EQ (handler.callsUnderLock(), std::vector<std::string> {});
}

TEST_F (LockingHost, TheControllerKeepsOneIdentityThroughEveryInterfaceItOffers)
{
    // The reference obtained through FUnknown serves as the controller's identity for every
    // comparison.
    auto* identity = queried<FUnknown> (controller);
    ASSERT_NE (identity, nullptr);

    // Releases both references it is given. A null object compares unequal, since the identity is
    // known to be non-null.
    const auto sameIdentity = [&] (FUnknown* object)
    {
        auto* unknown = queried<FUnknown> (object);
        const auto same = unknown == identity;
        if (unknown != nullptr)
            unknown->release();
        if (object != nullptr)
            object->release();
        return same;
    };

    EXPECT_TRUE (sameIdentity (queried<Vst::IEditController2> (controller)));
    EXPECT_TRUE (sameIdentity (queried<Vst::IConnectionPoint> (controller)));
    EXPECT_TRUE (sameIdentity (queried<Vst::IUnitInfo> (controller)));
    EXPECT_TRUE (sameIdentity (queried<Vst::IMidiMapping> (controller)));
    EXPECT_TRUE (sameIdentity (queried<IPluginBase> (controller)));
    identity->release();
}
