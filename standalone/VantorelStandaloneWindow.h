#pragma once

#include "standalone/StandaloneFramework.h"

// The program's main window: JUCE's standalone window with the processor's editor as its
// content and the framework's "Options" button and menu. JUCE 7.0.5's window makes the plug-in
// holder itself (and with it the processor and the audio devices) from the settings it is
// given; the settings stay the caller's.
//
// The base layout is kept as it is: on Linux the window has no native frame, so the base's
// resizable border is the only way to resize it with the mouse and keeps taking clicks.
class VantorelStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    VantorelStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                              juce::PropertySet* settings);
    ~VantorelStandaloneWindow() override = default;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelStandaloneWindow)
};
