// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirstStartDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace tarvik::standalone
{
namespace
{
// The framework's own keys for the audio setup and its feedback guard.
constexpr const char* audioSetupKey = "audioSetup";
constexpr const char* muteInputKey = "shouldMuteInput";
} // namespace

bool chooseJackOnFirstStart (juce::PropertySet& settings)
{
    if (settings.getXmlValue (audioSetupKey) != nullptr)
        return false;

    // The framework's JACK device type: its scan connects without starting a server, and finds
    // nothing when none runs or libjack is missing.
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return false;
    jack->scanForDevices();
    auto inputs = jack->getDeviceNames (true);
    auto outputs = jack->getDeviceNames (false);
    if (outputs.isEmpty())
        return false;

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", jack->getTypeName());
    setup.setAttribute ("audioOutputDeviceName", outputs[jack->getDefaultDeviceIndex (false)]);
    setup.setAttribute ("audioInputDeviceName", inputs[jack->getDefaultDeviceIndex (true)]);
    settings.setValue (audioSetupKey, &setup);
    settings.setValue (muteInputKey, false);
    return true;
}
} // namespace tarvik::standalone
