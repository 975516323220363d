#include "VirtualDisplay.h"

#include "TestEnvironment.h"

#include <dlfcn.h>

namespace vantorel::test
{
namespace
{
// JUCE installs a forgiving X error handler only inside a real application; a test process
// would otherwise exit on the first harmless error (such as a window-manager property that no
// window manager ever defined on the bare server). JUCE loads this same library at run time.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

struct VirtualDisplay
{
    VirtualDisplay()
    {
        // -displayfd picks a free display number and writes it once the server accepts clients.
        const juce::StringArray command { "Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24",
                                          "-nolisten", "tcp" };

        if (! server.start (command, juce::ChildProcess::wantStdOut))
            return;

        juce::String number;

        for (char c = 0; server.readProcessOutput (&c, 1) == 1 && c != '\n';)
            number += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);

        if (number.trim().containsOnly ("0123456789") && number.trim().isNotEmpty())
        {
            name = ":" + number.trim();
            setEnvironment ("DISPLAY", name.toRawUTF8());
            ignoreXErrors();
        }
    }

    ~VirtualDisplay()
    {
        if (server.isRunning())
            server.kill();
    }

    juce::ChildProcess server;
    juce::String name;
};

VirtualDisplay& display()
{
    static VirtualDisplay instance;
    return instance;
}
} // namespace

bool ensureVirtualDisplay()
{
    return display().name.isNotEmpty();
}

juce::String virtualDisplayName()
{
    return display().name;
}
} // namespace vantorel::test
