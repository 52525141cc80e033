// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The VST3 interface through which a plug-in names the older classes it replaces (VST3 SDK 3.7.5
// and later). The SDK bundled with the framework predates it, so it is declared here, once, for
// the module and for the tests that load it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow" // the SDK's own headers
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#pragma GCC diagnostic pop

namespace Steinberg
{
class IPluginCompatibility : public FUnknown
{
public:
    /** Writes a UTF-8 JSON5 list of {"New": class ID, "Old": [class IDs]} objects to the stream. */
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    inline static const FUID iid { 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6 };
};
} // namespace Steinberg

namespace tarvik::vst3
{
/** The category string of the factory class that hands out IPluginCompatibility objects. */
inline constexpr const char* pluginCompatibilityClass = "Plugin Compatibility Class";
} // namespace tarvik::vst3
