#pragma once

// JUCE's standalone holder and window, which the program builds on. They live in the plug-in
// client module as a header of inline code, so every file that needs them includes it here.
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#undef Component
