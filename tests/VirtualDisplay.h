#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::test
{
// A private X server (Xvfb) for the tests that need window peers: pop-ups, focus, top-level
// windows. The first call starts it and points DISPLAY at it, before JUCE opens any display;
// it is stopped when the test process ends. False when no server could be started (the caller
// skips). CI machines have no display of their own, and a developer's screen stays untouched.
bool ensureVirtualDisplay();

// The display name (":N"), empty when no server could be started.
juce::String virtualDisplayName();
} // namespace vantorel::test
