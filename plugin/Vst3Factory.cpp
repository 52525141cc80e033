// SPDX-License-Identifier: GPL-3.0-or-later
// The VST3 module's factory: the framework's factory (audio module and controller classes) with
// the plug-in compatibility class added as a third, which this framework version lacks, and the
// framework's controller handed out behind a guard (Vst3ControllerGuard.h). Built
// into the VST3 module only, next to the framework's client, whose own entry point is renamed
// to frameworkGetPluginFactory by the build.
#include "Vst3ControllerGuard.h"
#include "Vst3PluginCompatibility.h"
#include "Vst3RefCounted.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow" // the SDK's own headers
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#pragma GCC diagnostic pop

#include <cstring>

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API frameworkGetPluginFactory();

namespace
{
using tarvik::vst3::RefCounted;
using tarvik::vst3::sameId;

/** Declares no earlier classes as replaced. Each query builds a temporary processor, as the
    framework builds the component's, so that any extensions the plug-in offers are consulted. */
class PluginCompatibility final : public RefCounted<IPluginCompatibility, FUnknown>
{
public:
    static const FUID& classId()
    {
        static const FUID id { 0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode };
        return id;
    }

    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        const juce::ScopedJuceInitialiser_GUI framework;
        auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_VST3);
        // This framework version's client extensions have nothing to say about older classes,
        // so a processor that offered them would leave the list empty as well.
        juce::ignoreUnused (dynamic_cast<juce::VST3ClientExtensions*> (processor.get()));
        const juce::Array<juce::var> replaced;

        const auto json = juce::JSON::toString (replaced, true).toStdString();
        int32 written = 0;
        const auto result = stream->write (const_cast<char*> (json.data()), (int32) json.size(), &written);
        processor.reset();

        if (result != kResultOk)
            return result;

        return written == (int32) json.size() ? kResultTrue : kResultFalse;
    }

private:
    ~PluginCompatibility() override = default;
};

/** The framework's two classes at indices 0 and 1, the compatibility class after them. */
class TarvikPluginFactory final : public RefCounted<IPluginFactory3, IPluginFactory2, IPluginFactory, FUnknown>
{
public:
    /** Takes over the reference that the framework's entry point handed out. */
    explicit TarvikPluginFactory (IPluginFactory* frameworkFactory)
        : framework (frameworkFactory),
          framework2 (queryFramework<IPluginFactory2>()),
          framework3 (queryFramework<IPluginFactory3>()),
          frameworkClasses (framework->countClasses())
    {
        for (int32 i = 0; i < frameworkClasses; ++i)
        {
            PClassInfo info;
            if (framework->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstComponentControllerClass) == 0)
                std::memcpy (controllerClassId, info.cid, sizeof (TUID));
        }
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return framework->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return frameworkClasses + 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return classInfo (index, info, [&] { return framework->getClassInfo (index, info); });
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return classInfo (index, info, [&] { return framework2->getClassInfo2 (index, info); });
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return classInfo (index, info, [&] { return framework3->getClassInfoUnicode (index, info); });
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** result) override
    {
        if (cid == nullptr || interfaceId == nullptr || result == nullptr)
            return kInvalidArgument;

        if (sameId (cid, controllerClassId))
            return createGuardedController (interfaceId, result);

        if (! sameId (cid, PluginCompatibility::classId().toTUID()))
            return framework->createInstance (cid, interfaceId, result);

        auto* object = new PluginCompatibility();
        const auto answer = object->queryInterface (interfaceId, result);
        object->release();
        return answer == kResultOk ? kResultOk : kNoInterface;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override { return framework3->setHostContext (context); }

private:
    ~TarvikPluginFactory() override
    {
        framework3->release();
        framework2->release();
        framework->release();
    }

    /** The framework's controller behind the guard that keeps it from calling a host back from
        inside the host's own state calls (Vst3ControllerGuard.h). */
    tresult createGuardedController (FIDString interfaceId, void** result)
    {
        *result = nullptr;
        void* created = nullptr;
        const auto answer = framework->createInstance (controllerClassId, FUnknown::iid.toTUID(), &created);

        if (answer != kResultOk)
            return answer;

        auto* guarded = tarvik::vst3::guardController (static_cast<FUnknown*> (created));
        if (guarded == nullptr)
            return kNoInterface;

        const auto found = guarded->queryInterface (interfaceId, result);
        guarded->release();
        return found == kResultOk ? kResultOk : kNoInterface;
    }

    template <typename Interface>
    Interface* queryFramework()
    {
        void* result = nullptr;
        framework->queryInterface (Interface::iid, &result);
        jassert (result != nullptr);
        return static_cast<Interface*> (result);
    }

    /** Answers for the framework's indices from its factory and for ours from our record; other
        indices are refused as the framework refuses them. */
    template <typename Info, typename FromFramework>
    tresult classInfo (int32 index, Info* info, FromFramework fromFramework)
    {
        if (info == nullptr || index < 0 || index > frameworkClasses)
            return kInvalidArgument;

        if (index < frameworkClasses)
            return fromFramework();

        ourRecord (*info);
        return kResultOk;
    }

    static const PClassInfo2& compatibilityRecord()
    {
        static const PClassInfo2 record (PluginCompatibility::classId().toTUID(),
                                         PClassInfo::kManyInstances,
                                         tarvik::vst3::pluginCompatibilityClass,
                                         JucePlugin_Name,
                                         0,
                                         "",
                                         JucePlugin_Manufacturer,
                                         JucePlugin_VersionString,
                                         kVstVersionString);
        return record;
    }

    static void ourRecord (PClassInfo& info)
    {
        const auto& record = compatibilityRecord();
        info = PClassInfo (record.cid, record.cardinality, record.category, record.name);
    }

    static void ourRecord (PClassInfo2& info) { info = compatibilityRecord(); }
    static void ourRecord (PClassInfoW& info) { info.fromAscii (compatibilityRecord()); }

    IPluginFactory* const framework;
    IPluginFactory2* const framework2;
    IPluginFactory3* const framework3;
    const int32 frameworkClasses;
    TUID controllerClassId {};
};
} // namespace

// The module's entry point: a new factory of ours around the framework's, holding one reference.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return new TarvikPluginFactory (frameworkGetPluginFactory());
}
