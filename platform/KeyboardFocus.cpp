/*
 * Passes both questions to JUCE; the cast through unsigned char keeps characters above 127 from
 * becoming negative key codes.
 */
#include "platform/KeyboardFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::platform
{
bool isForegroundOwnedByProcess()
{
    return juce::Process::isForegroundProcess();
}

bool isCharacterKeyDown (char character)
{
    return juce::KeyPress::isKeyCurrentlyDown ((int)(unsigned char)character);
}
} // namespace vantorel::platform
