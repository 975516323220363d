#pragma once

#include <memory>

namespace vantorel::test
{
// Pointer and key input sent through the display server's test extension on a connection of its
// own, so the program under test receives it exactly as it receives a user's input. One thread at
// a time; DISPLAY must name the server.
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    bool isOpen() const noexcept;
    void moveTo (int screenX, int screenY);
    void button (bool down);
    // The key that types the character in the server's keyboard map.
    void key (char character, bool down);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace vantorel::test
