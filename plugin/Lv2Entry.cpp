// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 module's entry points. The framework's client (compiled with its entry points renamed,
// see cmake/TarvikPlugin.cmake) asks more of a host than most give: options with a 4-byte
// maxBlockLength, boundedBlockLength, urid:map and connected event ports. This wrapper hands the
// client what a host leaves out, and it adds the knob ports, which the client has
// no notion of (it publishes parameters as patch messages, which only a few hosts speak).

#include "Lv2Ports.h"
#include "PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* frameworkLv2UiDescriptor (uint32_t index);

namespace
{
using namespace tarvik::lv2;

const LV2_Descriptor& framework() { return *frameworkLv2Descriptor (0); }
const LV2UI_Descriptor& frameworkUi() { return *frameworkLv2UiDescriptor (0); }

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

/** An integer option as the host wrote it: atom:Int or atom:Long, 4 or 8 bytes (some hosts write
    an atom:Int 8 bytes long). Anything else reads as absent. */
std::optional<int64_t> integerOption (const LV2_Options_Option* options, const LV2_URID_Map& map, const char* key)
{
    if (options == nullptr)
        return {};

    const auto keyUrid = map.map (map.handle, key);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    const auto longType = map.map (map.handle, LV2_ATOM__Long);

    for (auto* o = options; o->key != 0 && o->value != nullptr; ++o)
    {
        if (o->key != keyUrid || (o->type != intType && o->type != longType))
            continue;

        if (o->size == sizeof (int32_t))
        {
            int32_t value;
            std::memcpy (&value, o->value, sizeof value);
            return value;
        }

        if (o->size == sizeof (int64_t))
        {
            int64_t value;
            std::memcpy (&value, o->value, sizeof value);
            return value;
        }
    }

    return {};
}

/** A URID map of our own for hosts that give none (lv2apply gives no features at all). URIs are
    mapped while the framework's client is built, never while it runs. */
struct PrivateUridMap
{
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<PrivateUridMap*> (handle);
        const std::lock_guard<std::mutex> lock (self.mutex);
        const auto found = std::find (self.uris.begin(), self.uris.end(), uri);

        if (found != self.uris.end())
            return (LV2_URID) (found - self.uris.begin()) + 1;

        self.uris.emplace_back (uri);
        return (LV2_URID) self.uris.size();
    }

    std::mutex mutex;
    std::vector<std::string> uris;
};

const LV2_URID_Map& privateUridMap()
{
    static PrivateUridMap uris;
    static const LV2_URID_Map map { &uris, PrivateUridMap::map };
    return map;
}

/** Size of the private event buffer that stands in for an unconnected output port. */
constexpr size_t scratchEventBytes = 16384;

/** One plug-in instance: the framework's, and what this wrapper keeps around it. */
struct Instance
{
    LV2_Handle inner = nullptr;
    TarvikAudioProcessor* processor = nullptr;
    uint32_t preparedLength = 0;
    LV2_URID sequenceType = 0;

    // The host's buffers as connected (null when not connected).
    std::array<float*, audioPortCount> audio {};
    const LV2_Atom_Sequence* eventsIn = nullptr;
    LV2_Atom_Sequence* eventsOut = nullptr;
    std::array<const float*, knobPorts.size()> knobs {};

    // Stand-ins for unconnected ports, sized at instantiation.
    LV2_Atom_Sequence emptyEvents {};
    std::vector<uint64_t> scratchEvents = std::vector<uint64_t> (scratchEventBytes / sizeof (uint64_t));
    std::vector<float> silentInput, discardedOutput;

    /** The knob port values last applied or taken as the host's view. Audio thread writes, the
        UI reads; state restore writes while no block runs. */
    std::array<std::atomic<float>, knobPorts.size()> portValues {};
    /** After a restore that found a knob port unconnected: the first value seen there is taken
        as the host's view of the restored state, not as a change. */
    std::array<bool, knobPorts.size()> adoptPortValue {};
};

float controlValue (const TarvikAudioProcessor& p, size_t knob)
{
    switch (knob)
    {
        case 0: return p.drive.load();
        case 1: return p.tone.load();
        case 2: return p.level.load();
        default: return p.effectOn.load() ? 1.0f : 0.0f;
    }
}

/** A port change does what the same change on the panel does. */
void applyKnob (TarvikAudioProcessor& p, size_t knob, float value)
{
    switch (knob)
    {
        case 0: p.setDrive (value); break;
        case 1: p.setTone (value); break;
        case 2: p.setLevel (value); break;
        default: p.effectOn.store (value > 0.5f); break;
    }
}

void applyKnobPorts (Instance& instance) noexcept
{
    for (size_t k = 0; k < knobPorts.size(); ++k)
    {
        if (instance.knobs[k] == nullptr)
            continue;

        const auto value = *instance.knobs[k];

        // A port holds what the host wrote; the knobs only know their own range.
        if (std::isnan (value))
            continue;

        const auto limited = std::clamp (value, 0.0f, 1.0f);

        if (std::exchange (instance.adoptPortValue[k], false))
            instance.portValues[k].store (limited);
        else if (limited != instance.portValues[k].load())
        {
            instance.portValues[k].store (limited);
            applyKnob (*instance.processor, k, limited);
        }
    }
}

/** Runs the framework's client on samples [start, start + length) of the host's block. */
void runPiece (Instance& instance, uint32_t start, uint32_t length, bool first, bool last) noexcept
{
    const auto& inner = framework();

    for (uint32_t port = 0; port < audioPortCount; ++port)
    {
        auto* hostBuffer = instance.audio[port];
        auto* stand = (port < audioOut1 ? instance.silentInput : instance.discardedOutput).data();
        inner.connect_port (instance.inner, port, hostBuffer != nullptr ? hostBuffer + start : stand);
    }

    // Events arrive once, with the first piece; what the client writes goes out with the last.
    instance.emptyEvents.atom = { sizeof (LV2_Atom_Sequence_Body), instance.sequenceType };
    instance.emptyEvents.body = { 0, 0 };
    const auto* eventsIn = (first && instance.eventsIn != nullptr) ? instance.eventsIn : &instance.emptyEvents;
    inner.connect_port (instance.inner, tarvik::lv2::eventsIn, const_cast<LV2_Atom_Sequence*> (eventsIn));

    auto* scratch = reinterpret_cast<LV2_Atom_Sequence*> (instance.scratchEvents.data());
    scratch->atom = { (uint32_t) (scratchEventBytes - sizeof (LV2_Atom)), 0 };
    inner.connect_port (instance.inner, tarvik::lv2::eventsOut,
                        (last && instance.eventsOut != nullptr) ? instance.eventsOut : scratch);

    // The client shrinks its buffer to each block, keeping the content, and so reallocates on
    // every block longer than the one before. Set back to the prepared length without content
    // (run refills it from the ports) it never reallocates: its memory is that length's.
    if (auto* buffer = instance.processor->lastBlockBuffer(); buffer != nullptr && buffer->getNumSamples() < (int) length)
        buffer->setSize (buffer->getNumChannels(), (int) instance.preparedLength, false, false, true);

    inner.run (instance.inner, length);
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const LV2_Feature privateMapFeature { LV2_URID__map, const_cast<LV2_URID_Map*> (&privateUridMap()) };

    if (map == nullptr)
        map = &privateUridMap();

    const auto* hostOptions = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    const auto hostMaximum = integerOption (hostOptions, *map, LV2_BUF_SIZE__maxBlockLength).value_or (0);
    const auto prepared = hostMaximum > 0 ? std::min (hostMaximum, largestPreparedBlock) : defaultPreparedBlock;

    auto instance = std::make_unique<Instance>();
    instance->preparedLength = (uint32_t) prepared;
    instance->sequenceType = map->map (map->handle, LV2_ATOM__Sequence);
    instance->silentInput.assign ((size_t) prepared, 0.0f);
    instance->discardedOutput.assign ((size_t) prepared, 0.0f);

    // The client reads one option, maxBlockLength, as a 4-byte atom:Int.
    const auto preparedOption = (int32_t) prepared;
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, map->map (map->handle, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          map->map (map->handle, LV2_ATOM__Int), &preparedOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    std::vector<const LV2_Feature*> innerFeatures { &optionsFeature, &boundedFeature, &privateMapFeature };
    if (map != &privateUridMap())
        innerFeatures.pop_back();
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_OPTIONS__options) != 0 && std::strcmp ((*f)->URI, LV2_BUF_SIZE__boundedBlockLength) != 0)
            innerFeatures.push_back (*f);
    innerFeatures.push_back (nullptr);

    instance->inner = framework().instantiate (&framework(), sampleRate, bundlePath, innerFeatures.data());
    instance->processor = TarvikAudioProcessor::lastConstructedOnThisThread();

    if (instance->inner == nullptr || instance->processor == nullptr)
    {
        if (instance->inner != nullptr)
            framework().cleanup (instance->inner);
        return nullptr;
    }

    for (size_t k = 0; k < knobPorts.size(); ++k)
        instance->portValues[k].store (controlValue (*instance->processor, k));

    return instance.release();
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = *static_cast<Instance*> (handle);

    if (port < audioPortCount)
        instance.audio[port] = static_cast<float*> (data);
    else if (port == tarvik::lv2::eventsIn)
        instance.eventsIn = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == tarvik::lv2::eventsOut)
        instance.eventsOut = static_cast<LV2_Atom_Sequence*> (data);
    else if (port < frameworkPortCount)
        framework().connect_port (instance.inner, port, data);
    else if (port < portCount)
        instance.knobs[port - frameworkPortCount] = static_cast<const float*> (data);
}

void run (LV2_Handle handle, uint32_t sampleCount)
{
    auto& instance = *static_cast<Instance*> (handle);
    applyKnobPorts (instance);

    // A block longer than the client was prepared for goes through in pieces; a block of
    // nothing still goes through once, as the client expects a call per host block.
    const auto pieceLength = instance.preparedLength;
    uint32_t start = 0;

    do
    {
        const auto length = std::min (pieceLength, sampleCount - start);
        runPiece (instance, start, length, start == 0, start + length == sampleCount);
        start += length;
    } while (start < sampleCount);
}

void activate (LV2_Handle handle) { framework().activate (static_cast<Instance*> (handle)->inner); }
void deactivate (LV2_Handle handle) { framework().deactivate (static_cast<Instance*> (handle)->inner); }

void cleanup (LV2_Handle handle)
{
    auto* instance = static_cast<Instance*> (handle);
    framework().cleanup (instance->inner);
    delete instance;
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                            uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState()->save (static_cast<Instance*> (handle)->inner, store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t flags, const LV2_Feature* const* features)
{
    auto& instance = *static_cast<Instance*> (handle);
    const auto status = frameworkState()->restore (instance.inner, retrieve, state, flags, features);

    // The restored state stands until the host moves a port: the values its ports hold now
    // are its view of that state, not changes to apply over it. (lilv sets a preset's port
    // values after restoring its state, so those still count as changes.)
    for (size_t k = 0; k < knobPorts.size(); ++k)
    {
        instance.adoptPortValue[k] = instance.knobs[k] == nullptr;

        if (instance.knobs[k] != nullptr && ! std::isnan (*instance.knobs[k]))
            instance.portValues[k].store (std::clamp (*instance.knobs[k], 0.0f, 1.0f));
    }

    return status;
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;

    // The framework's own (its description writer among them) take no instance handle.
    return framework().extension_data (uri);
}

//==============================================================================
/** The editor as an LV2 UI: the framework's, told the framework's instance, and writing the
    knob values the pedal holds to the host's ports when they differ (a knob turned on the
    pedal, a state restored), so generic controls, automation and saved port values follow. */
struct UiInstance
{
    LV2UI_Handle inner = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    Instance* plugin = nullptr;
    std::array<float, knobPorts.size()> written {};

    void writeChangedKnobs()
    {
        for (size_t k = 0; k < knobPorts.size(); ++k)
        {
            const auto value = controlValue (*plugin->processor, k);

            if (value != plugin->portValues[k].load() && value != written[k])
            {
                written[k] = value;
                write (controller, knobPorts[k].index, sizeof (float), 0, &value);
            }
        }
    }
};

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    auto* plugin = static_cast<Instance*> (const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)));

    if (plugin == nullptr || write == nullptr)
        return nullptr;

    const LV2_Feature innerAccess { LV2_INSTANCE_ACCESS_URI, plugin->inner };
    std::vector<const LV2_Feature*> innerFeatures { &innerAccess };
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_INSTANCE_ACCESS_URI) != 0)
            innerFeatures.push_back (*f);
    innerFeatures.push_back (nullptr);

    auto ui = std::make_unique<UiInstance>();
    ui->inner = frameworkUi().instantiate (&frameworkUi(), pluginUri, bundlePath, write, controller, widget,
                                           innerFeatures.data());
    ui->write = write;
    ui->controller = controller;
    ui->plugin = plugin;
    ui->written.fill (std::nanf (""));

    return ui->inner != nullptr ? ui.release() : nullptr;
}

UiInstance& uiOf (LV2UI_Handle handle) { return *static_cast<UiInstance*> (handle); }

void cleanupUi (LV2UI_Handle handle)
{
    frameworkUi().cleanup (uiOf (handle).inner);
    delete &uiOf (handle);
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    frameworkUi().port_event (uiOf (handle).inner, port, size, format, buffer);
}

template <typename Interface>
const Interface& frameworkUiInterface (const char* uri)
{
    return *static_cast<const Interface*> (frameworkUi().extension_data (uri));
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle) {
        const auto result = frameworkUiInterface<LV2UI_Idle_Interface> (LV2_UI__idleInterface).idle (uiOf (handle).inner);
        uiOf (handle).writeChangedKnobs();
        return result;
    } };
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height) {
        return frameworkUiInterface<LV2UI_Resize> (LV2_UI__resize).ui_resize (uiOf (handle).inner, width, height);
    } };
    static const LV2_Options_Interface options {
        [] (LV2_Handle handle, LV2_Options_Option* o) {
            return frameworkUiInterface<LV2_Options_Interface> (LV2_OPTIONS__interface).get (uiOf (handle).inner, o);
        },
        [] (LV2_Handle handle, const LV2_Options_Option* o) {
            return frameworkUiInterface<LV2_Options_Interface> (LV2_OPTIONS__interface).set (uiOf (handle).inner, o);
        }
    };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return nullptr;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor { framework().URI, instantiate, connectPort, activate,
                                             run, deactivate, cleanup, extensionData };
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor { frameworkUi().URI, instantiateUi, cleanupUi, portEvent, uiExtensionData };
    return index == 0 ? &descriptor : nullptr;
}
