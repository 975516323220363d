#include "platform/InputQueue.h"

#if defined(__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#if defined(__linux__)
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace vantorel::platform
{
#if defined(__linux__)
namespace
{
::Display* openedDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

bool hasQueuedInput()
{
    auto* display = openedDisplay();
    if (display == nullptr)
        return false;
    // QueuedAlready only looks at the library's queue: no reading and no request.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

void dispatchQueuedInput()
{
    auto* display = openedDisplay();
    if (display == nullptr)
        return;
    const int fd = juce::X11Symbols::getInstance()->xConnectionNumber (display);
    // The connection's handler takes events until none is pending, in their arrival order.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
#else
bool hasQueuedInput() { return false; }
void dispatchQueuedInput() {}
#endif
} // namespace vantorel::platform
