// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tarvik::standalone
{
/** On a start with no audio setup stored yet: when a JACK server is running, stores JACK with
    its first clients' ports as the setup and the input unmuted, as a player would choose in
    the device settings. With JACK the routing is explicit (nothing reaches the pedal's inputs
    unless connected), so the framework's feedback guard stays for hardware devices only.
    Returns whether JACK was chosen. Message thread, before the device manager starts. */
bool chooseJackOnFirstStart (juce::PropertySet& settings);
} // namespace tarvik::standalone
