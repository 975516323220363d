#include "VirtualDisplay.h"

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace vantorel::test
{
namespace
{
struct VirtualServer
{
    ~VirtualServer()
    {
        if (process != nullptr && process->isRunning())
            process->kill();
    }

    std::unique_ptr<juce::ChildProcess> process;
};

// Starts Xvfb and returns ":N", or an empty string. Never display 0: without DISPLAY the
// framework falls back to ":0.0", so headless tests running beside this one would attach to
// this private server and die with it when this process exits. Xvfb reports the number on its
// standard output once it accepts connections; a number in use makes it exit at once.
juce::String startServer (VirtualServer& server)
{
    const int first = 200 + juce::Random::getSystemRandom().nextInt (400);

    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const auto display = ":" + juce::String (first + attempt * 7);
        server.process = std::make_unique<juce::ChildProcess>();
        const juce::StringArray command{"Xvfb",        display,     "-displayfd", "1",  "-screen",
                                        "0",           "1280x800x24", "-nolisten",  "tcp"};

        if (!server.process->start (command, juce::ChildProcess::wantStdOut))
            return {};

        juce::String number;
        char c = 0;

        while (server.process->readProcessOutput (&c, 1) == 1 && c != '\n')
            number << juce::String::charToString ((juce::juce_wchar) (unsigned char)c);

        number = number.trim();
        if (number.containsOnly ("0123456789") && number.isNotEmpty())
            return ":" + number;
    }

    return {};
}
// The framework installs its X error handlers only in standalone programs; elsewhere Xlib's
// default handler ends the process on the first protocol error (a bare Xvfb without a window
// manager answers some window-property requests with one). Tests get the standalone's handling:
// errors are ignored.
void ignoreXProtocolErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
} // namespace

bool ensureVirtualDisplay()
{
    static VirtualServer server;
    static const bool available = []
    {
        ignoreXProtocolErrors();

        if (const char* existing = std::getenv ("DISPLAY"); existing != nullptr && *existing != 0)
            return true;

        const auto display = startServer (server);

        if (display.isEmpty())
            return false;

        setEnvironment ("DISPLAY", display.toRawUTF8());
        return true;
    }();

    return available;
}
} // namespace vantorel::test
