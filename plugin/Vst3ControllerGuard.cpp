// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's edit controller behind a guard that keeps it from calling a host's component
// handler while the host is inside its own state call. Built into the VST3 module only.
#include "Vst3ControllerGuard.h"

#include "Vst3RefCounted.h"

#include <juce_events/juce_events.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow" // the SDK's own headers
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace tarvik::vst3
{
namespace
{
/** Stands between the framework's controller and the host's component handler. Outside a host's
    state call every call goes straight through; inside one, restarts and dirty marks wait and are
    handed to the host afterwards from the message thread. Host calls, and the host's own thread,
    only: the message thread is where the framework's controller and the host meet. */
class HandlerGuard final : public Vst::IComponentHandler,
                           public Vst::IComponentHandler2
{
public:
    explicit HandlerGuard (Vst::IComponentHandler* hostHandler)
        : host (hostHandler)
    {
        host->addRef();
        void* second = nullptr;
        if (host->queryInterface (Vst::IComponentHandler2::iid, &second) == kResultOk)
            host2 = static_cast<Vst::IComponentHandler2*> (second);
    }

    Vst::IComponentHandler* hostHandler() const noexcept { return host; }

    /** Lets the host go: nothing reaches it after this. Called when the controller is given
        another handler, is terminated or goes away. */
    void detach()
    {
        const std::lock_guard<std::recursive_mutex> lock (hostLock);
        if (host2 != nullptr)
            std::exchange (host2, nullptr)->release();
        if (host != nullptr)
            std::exchange (host, nullptr)->release();
    }

    void beginHostCall() { ++depth; }

    /** Ends one state call; after the outermost, hands on what waited. A restart that only says
        parameter values changed is dropped when none did. */
    void endHostCall (bool parametersChanged)
    {
        if (--depth > 0)
            return;

        auto flags = pendingFlags.exchange (0);
        if (! parametersChanged)
            flags &= ~Vst::kParamValuesChanged;

        const auto dirty = pendingDirty.exchange (noDirtyMark);
        if (flags != 0 || dirty != noDirtyMark)
            handOnLater (flags, dirty);
    }

    //==============================================================================
    uint32 PLUGIN_API addRef() override { return ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** result) override
    {
        if (result == nullptr)
            return kInvalidArgument;

        // The second interface only where the host offers it: the framework's controller asks.
        if (handOut<Vst::IComponentHandler> (this, interfaceId, result)
            || handOut<FUnknown> (static_cast<Vst::IComponentHandler*> (this), interfaceId, result)
            || (host2 != nullptr && handOut<Vst::IComponentHandler2> (this, interfaceId, result)))
            return kResultOk;

        // The host's other handler interfaces (context menus, bus activation, ...) are its own.
        *result = nullptr;
        const std::lock_guard<std::recursive_mutex> lock (hostLock);
        return host != nullptr ? host->queryInterface (interfaceId, result) : kNoInterface;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return toHost ([&] (auto& h) { return h.beginEdit (id); }); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override { return toHost ([&] (auto& h) { return h.performEdit (id, value); }); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return toHost ([&] (auto& h) { return h.endEdit (id); }); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (depth > 0)
        {
            pendingFlags |= flags;
            return kResultOk;
        }

        return toHost ([&] (auto& h) { return h.restartComponent (flags); });
    }

    tresult PLUGIN_API setDirty (TBool state) override
    {
        if (depth > 0)
        {
            pendingDirty = state ? 1 : 0;
            return kResultOk;
        }

        return toHost2 ([&] (auto& h) { return h.setDirty (state); });
    }

    tresult PLUGIN_API requestOpenEditor (FIDString name) override { return toHost2 ([&] (auto& h) { return h.requestOpenEditor (name); }); }
    tresult PLUGIN_API startGroupEdit() override { return toHost2 ([] (auto& h) { return h.startGroupEdit(); }); }
    tresult PLUGIN_API finishGroupEdit() override { return toHost2 ([] (auto& h) { return h.finishGroupEdit(); }); }

private:
    static constexpr int noDirtyMark = -1;

    ~HandlerGuard() { detach(); }

    template <typename Call>
    tresult toHost (Call&& call)
    {
        const std::lock_guard<std::recursive_mutex> lock (hostLock);
        return host != nullptr ? call (*host) : kResultFalse;
    }

    template <typename Call>
    tresult toHost2 (Call&& call)
    {
        const std::lock_guard<std::recursive_mutex> lock (hostLock);
        return host2 != nullptr ? call (*host2) : kNotImplemented;
    }

    /** Posts what waited to the message thread, holding this guard until it is delivered (or the
        framework shuts down and drops the message); a guard detached by then delivers nothing. */
    void handOnLater (int32 flags, int dirty)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        addRef();
        juce::MessageManager::callAsync ([guard = this, flags, dirty]
        {
            guard->handOn (flags, dirty);
            guard->release();
        });
    }

    void handOn (int32 flags, int dirty)
    {
        // Still (or again) inside a host's call: wait for its end once more.
        if (depth > 0)
        {
            pendingFlags |= flags;
            if (dirty != noDirtyMark)
                pendingDirty = dirty;
            return;
        }

        if (dirty != noDirtyMark)
            setDirty (dirty != 0);
        if (flags != 0)
            restartComponent (flags);
    }

    std::atomic<uint32> refCount { 1 };

    // Written at attachment and detach under the lock; read under it.
    Vst::IComponentHandler* host = nullptr;
    Vst::IComponentHandler2* host2 = nullptr;
    std::recursive_mutex hostLock;

    std::atomic<int> depth { 0 };                // how deep the host is in its state calls
    std::atomic<int32> pendingFlags { 0 };       // restart flags asked for during them
    std::atomic<int> pendingDirty { noDirtyMark }; // the last dirty mark asked for during them
};

/** The framework's controller with the handler guard between it and the host; forwards every
    interface the controller offers, so that hosts and the framework's component find it as
    before. */
class ControllerGuard final : public Vst::IEditController,
                              public Vst::IEditController2,
                              public Vst::IConnectionPoint,
                              public Vst::IMidiMapping,
                              public Vst::IUnitInfo,
                              public Vst::ChannelContext::IInfoListener
{
public:
    explicit ControllerGuard (Vst::IEditController* frameworkController)
        : controller (frameworkController),
          controller2 (query<Vst::IEditController2>()),
          connectionPoint (query<Vst::IConnectionPoint>()),
          midiMapping (query<Vst::IMidiMapping>()),
          unitInfo (query<Vst::IUnitInfo>()),
          infoListener (query<Vst::ChannelContext::IInfoListener>())
    {
    }

    //==============================================================================
    uint32 PLUGIN_API addRef() override { return ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** result) override
    {
        if (result == nullptr)
            return kInvalidArgument;

        if (handOut<Vst::IEditController> (this, interfaceId, result)
            || handOut<IPluginBase> (static_cast<Vst::IEditController*> (this), interfaceId, result)
            || handOut<FUnknown> (static_cast<Vst::IEditController*> (this), interfaceId, result)
            || (controller2 != nullptr && handOut<Vst::IEditController2> (this, interfaceId, result))
            || (connectionPoint != nullptr && handOut<Vst::IConnectionPoint> (this, interfaceId, result))
            || (midiMapping != nullptr && handOut<Vst::IMidiMapping> (this, interfaceId, result))
            || (unitInfo != nullptr && handOut<Vst::IUnitInfo> (this, interfaceId, result))
            || (infoListener != nullptr && handOut<Vst::ChannelContext::IInfoListener> (this, interfaceId, result)))
            return kResultOk;

        // The framework's own IDs (its component finds the controller by one of them) and
        // anything else the controller offers.
        return controller->queryInterface (interfaceId, result);
    }

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override { return controller->initialize (context); }

    tresult PLUGIN_API terminate() override
    {
        const auto result = controller->terminate();
        dropHandler();
        return result;
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* newHandler) override
    {
        if (handler != nullptr && handler->hostHandler() == newHandler)
            return kResultTrue;

        auto* previous = std::exchange (handler, newHandler != nullptr ? new HandlerGuard (newHandler) : nullptr);
        const auto result = controller->setComponentHandler (handler);

        if (previous != nullptr)
        {
            previous->detach();
            previous->release();
        }

        return result;
    }

    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        return duringHostCall ([&] { return controller->setComponentState (state); });
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        return duringHostCall ([&] { return controller->setState (state); });
    }

    tresult PLUGIN_API getState (IBStream* state) override { return controller->getState (state); }
    int32 PLUGIN_API getParameterCount() override { return controller->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override { return controller->getParameterInfo (index, info); }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override { return controller->getParamStringByValue (id, value, text); }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override { return controller->getParamValueByString (id, text, value); }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override { return controller->normalizedParamToPlain (id, value); }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override { return controller->plainParamToNormalized (id, value); }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return controller->getParamNormalized (id); }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override { return controller->setParamNormalized (id, value); }
    IPlugView* PLUGIN_API createView (FIDString name) override { return controller->createView (name); }

    tresult PLUGIN_API setKnobMode (Vst::KnobMode mode) override { return controller2->setKnobMode (mode); }
    tresult PLUGIN_API openHelp (TBool onlyCheck) override { return controller2->openHelp (onlyCheck); }
    tresult PLUGIN_API openAboutBox (TBool onlyCheck) override { return controller2->openAboutBox (onlyCheck); }

    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override { return connectionPoint->connect (other); }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override { return connectionPoint->disconnect (other); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return connectionPoint->notify (message); }

    tresult PLUGIN_API getMidiControllerAssignment (int32 bus, int16 channel, Vst::CtrlNumber number, Vst::ParamID& id) override
    {
        return midiMapping->getMidiControllerAssignment (bus, channel, number, id);
    }

    int32 PLUGIN_API getUnitCount() override { return unitInfo->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo (int32 index, Vst::UnitInfo& info) override { return unitInfo->getUnitInfo (index, info); }
    int32 PLUGIN_API getProgramListCount() override { return unitInfo->getProgramListCount(); }
    tresult PLUGIN_API getProgramListInfo (int32 index, Vst::ProgramListInfo& info) override { return unitInfo->getProgramListInfo (index, info); }
    tresult PLUGIN_API getProgramName (Vst::ProgramListID list, int32 program, Vst::String128 name) override { return unitInfo->getProgramName (list, program, name); }

    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID list, int32 program, Vst::CString attribute, Vst::String128 value) override
    {
        return unitInfo->getProgramInfo (list, program, attribute, value);
    }

    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID list, int32 program) override { return unitInfo->hasProgramPitchNames (list, program); }

    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID list, int32 program, int16 pitch, Vst::String128 name) override
    {
        return unitInfo->getProgramPitchName (list, program, pitch, name);
    }

    Vst::UnitID PLUGIN_API getSelectedUnit() override { return unitInfo->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit (Vst::UnitID unit) override { return unitInfo->selectUnit (unit); }

    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection direction, int32 bus, int32 channel, Vst::UnitID& unit) override
    {
        return unitInfo->getUnitByBus (type, direction, bus, channel, unit);
    }

    tresult PLUGIN_API setUnitProgramData (int32 listOrUnit, int32 program, IBStream* data) override { return unitInfo->setUnitProgramData (listOrUnit, program, data); }

    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override { return infoListener->setChannelContextInfos (list); }

private:
    ~ControllerGuard()
    {
        dropHandler();

        for (auto* part : std::initializer_list<FUnknown*> { infoListener, unitInfo, midiMapping, connectionPoint, controller2 })
            if (part != nullptr)
                part->release();

        controller->release();
    }

    template <typename Interface>
    Interface* query()
    {
        void* result = nullptr;
        return controller->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }

    void dropHandler()
    {
        if (handler != nullptr)
        {
            handler->detach();
            std::exchange (handler, nullptr)->release();
        }
    }

    /** Every parameter's normalized value, in the controller's order. */
    std::vector<Vst::ParamValue> parameterValues()
    {
        std::vector<Vst::ParamValue> values;
        const auto count = controller->getParameterCount();

        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk)
                values.push_back (controller->getParamNormalized (info.id));
        }

        return values;
    }

    template <typename Call>
    tresult duringHostCall (Call&& call)
    {
        if (handler == nullptr)
            return call();

        // Held, so that a handler replaced during the call still sees the call end.
        auto* guard = handler;
        guard->addRef();
        const auto before = parameterValues();
        guard->beginHostCall();
        const auto result = call();
        guard->endHostCall (parameterValues() != before);
        guard->release();
        return result;
    }

    std::atomic<uint32> refCount { 1 };
    Vst::IEditController* const controller;
    Vst::IEditController2* const controller2;
    Vst::IConnectionPoint* const connectionPoint;
    Vst::IMidiMapping* const midiMapping;
    Vst::IUnitInfo* const unitInfo;
    Vst::ChannelContext::IInfoListener* const infoListener;
    HandlerGuard* handler = nullptr;   // host calls only
};
} // namespace

FUnknown* guardController (FUnknown* frameworkController)
{
    if (frameworkController == nullptr)
        return nullptr;

    void* controller = nullptr;
    const auto found = frameworkController->queryInterface (Vst::IEditController::iid, &controller);
    frameworkController->release();

    if (found != kResultOk || controller == nullptr)
        return nullptr;

    return static_cast<Vst::IEditController*> (new ControllerGuard (static_cast<Vst::IEditController*> (controller)));
}
} // namespace tarvik::vst3
