// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The framework's standalone holder and window, used as they are. Its own application class
// is switched off (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP); StandaloneApp takes its place.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
