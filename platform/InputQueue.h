#pragma once

namespace vantorel::platform
{
// Mouse and keyboard events that the window system's client library has already read off its
// connection but the event loop has not handled yet. Any request that waits for a reply from the
// display server (a pointer or focus query, for one) reads whatever events arrived meanwhile into
// that library's queue, and the event loop, which waits for bytes on the connection, then sees
// nothing until more input arrives.
bool hasQueuedInput();

// Hands the queued events to the event loop's own handler, as if the connection had woken it.
// Call it from the top of the message loop (a posted call), not from inside another callback.
void dispatchQueuedInput();
} // namespace vantorel::platform
