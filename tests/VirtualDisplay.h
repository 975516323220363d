#pragma once

namespace vantorel::test
{
// Gives this test process an X display for tests that need window peers (pop-up menus, focus,
// drag and drop): when DISPLAY names no display of its own (unset, or the test main's
// noDisplayName) it starts a private Xvfb, stopped when the process ends,
// and points DISPLAY at it. Call it before anything opens the display. False when no display
// could be had.
bool ensureVirtualDisplay();
} // namespace vantorel::test
