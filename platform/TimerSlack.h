#pragma once

namespace vantorel::platform
{
// Lets the kernel put off this thread's timed waits, and those of threads it starts afterwards,
// by up to `microseconds`, so their wake-ups can share one with other work. Linux only; a no-op
// elsewhere. Threads with a real-time priority ignore it.
void setTimerSlack (int microseconds);
} // namespace vantorel::platform
