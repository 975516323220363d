#pragma once

namespace vantorel::platform
{
// True while one of this process's windows is the active one. On Linux the framework follows the
// X focus events of its own windows, so this is false while another program is in front.
bool isForegroundOwnedByProcess();

// Whether the key that types the character in the current keyboard layout is held. It reads the
// key state that the framework's windows keep, so it only sees keys while one of them has focus.
bool isCharacterKeyDown (char character);
} // namespace vantorel::platform
