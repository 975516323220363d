/*
 * Opens its own connection to the server that DISPLAY names and sends it pointer and key events.
 * Each sender flushes, because Xlib would otherwise keep the request in its buffer. Callers check
 * isOpen first, as the senders need an open display.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantorel::test
{
struct XTestInput::Connection
{
    Display* display = nullptr;
};

XTestInput::XTestInput() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
}

XTestInput::~XTestInput()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestInput::isOpen() const noexcept { return connection->display != nullptr; }

void XTestInput::moveTo (int screenX, int screenY)
{
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent (connection->display, -1, screenX, screenY, CurrentTime);
    XFlush (connection->display);
}

void XTestInput::button (bool down)
{
    XTestFakeButtonEvent (connection->display, 1, down ? True : False, CurrentTime);
    XFlush (connection->display);
}

void XTestInput::key (char character, bool down)
{
    // XStringToKeysym takes a name, and a letter or digit is its own name.
    const char name[2] = {character, 0};
    const auto code = XKeysymToKeycode (connection->display, XStringToKeysym (name));
    XTestFakeKeyEvent (connection->display, code, down ? True : False, CurrentTime);
    XFlush (connection->display);
}
} // namespace vantorel::test
