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

// Starts Xvfb on a free display number and returns ":N", or an empty string. The numbers start
// high and differ between processes, so a private server never takes ":0", where programs without
// a DISPLAY of their own (JUCE's default) would connect to it and break when it goes away. With
// -displayfd the server reports the number on its standard output once it accepts connections; a
// number already taken makes it exit at once, and the next one is tried.
juce::String startServer (VirtualServer& server)
{
    const auto first = 100 + (int) (juce::Time::getHighResolutionTicks() % 400);

    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const auto wanted = ":" + juce::String (first + attempt * 7);
        server.process = std::make_unique<juce::ChildProcess>();
        const juce::StringArray command{"Xvfb",    wanted,         "-displayfd", "1", "-screen", "0",
                                        "1280x800x24", "-nolisten", "tcp"};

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

        if (const char* existing = std::getenv ("DISPLAY");
            existing != nullptr && *existing != 0 && juce::String (existing) != noDisplayName)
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
