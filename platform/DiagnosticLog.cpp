/*
 * Keeps an optional diagnostic log and appends crash reports to a separate file beside it.
 * initialise() installs the crash handlers whether or not logging is on, then opens the logger if
 * VANTOREL_LOG asks for it. Log calls share one LogState, whose lock guards the logger, while an
 * atomic pointer answers isLogging() without the lock. The crash path is kept in a plain character
 * array, so a report written from a signal needs no juce strings.
 */
#include "platform/DiagnosticLog.h"

#include "platform/CrashSignals.h"
#include "platform/SpecialFolders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::diag
{
namespace
{
// juce::FileLogger trims an existing file to this many bytes when it opens it; the log can grow
// past it during a run.
constexpr juce::int64 maximumInitialLogSize = 4 * 1024 * 1024;
constexpr int maximumCrashFrames = 128;
constexpr std::size_t maximumPathLength = 4096;

// Worked out before the crash handler exists, so the handler does no path or string work.
char crashLogPath[maximumPathLength] {};
std::once_flag crashLogPathOnce;

// Only names the file and creates nothing; the result is an empty File when there is no base
// folder.
juce::File crashLogFile()
{
    const auto base = platform::userAppDataFolder();

    if (base == juce::File())
        return {};

    return base.getChildFile ("Vantorel").getChildFile ("Logs").getChildFile ("vantorel-crash.log");
}

// The destination must hold maximumPathLength bytes. A path of 4096 bytes or more leaves it empty
// rather than cut, since a cut path would name a different file.
void copyPath (const juce::File& file, char* destination)
{
    destination[0] = 0;

    if (file == juce::File())
        return;

    const auto* utf8 = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (utf8);

    if (length < maximumPathLength)
        std::memcpy (destination, utf8, length + 1);
}

void prepareCrashLogPath()
{
    copyPath (crashLogFile(), crashLogPath);
}

// mkdir for every missing folder above the file; the report goes where logFolder() would put it
// even if the folder was never made or was removed since.
void createParentFolders (const char* filePath) noexcept
{
    char prefix[maximumPathLength];
    const auto length = std::strlen (filePath);

    // Starts at 1 to skip the root slash: "/a/b/c.log" makes "/a" and then "/a/b". Results are
    // ignored, because existing folders fail too and a real failure shows when the file is opened.
    for (std::size_t i = 1; i < length && i < maximumPathLength; ++i)
    {
        if (filePath[i] != '/')
            continue;

        std::memcpy (prefix, filePath, i);
        prefix[i] = 0;
        ::mkdir (prefix, 0755);
    }
}

void appendCrashReport (const char* path) noexcept
{
    if (path[0] == 0)
        return;

    createParentFolders (path);

    // O_APPEND keeps the earlier reports in the file.
    const int descriptor = ::open (path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return;

    {
        // The inner block ends the writer's life, and so flushes it, before the descriptor is
        // closed.
        platform::SignalSafeWriter out (descriptor);
        out.write ("Vantorel crashed at ");
        platform::writeLocalTime (out, std::time (nullptr));
        out.write ("\n\n");

        void* frames[maximumCrashFrames];
        const int count = platform::captureStackFrames (frames, maximumCrashFrames);

        // An abort raised by the allocator's own checks may hold the heap lock, and demangling
        // allocates; mangled names are still readable later.
        const bool demangle = platform::currentCrashSignal() != SIGABRT;

        // Frames without a known symbol write nothing, so the printed indices can have gaps.
        for (int i = 0; i < count; ++i)
            platform::writeStackFrameLine (out, i, frames[i], demangle);

        out.write ("\n");
        out.write ("----------------------------------------\n");
    }

    ::close (descriptor);
}
} // namespace

//==============================================================================
LogState::~LogState()
{
    // Cleared first, so isLogging() turns false before the logger is destroyed under the lock.
    activeLogger.store (nullptr);
    const juce::ScopedLock sl (lock);
    logger.reset();
}

LogState& logState()
{
    static LogState state;
    return state;
}

bool isLogging() noexcept
{
    // The answer can be out of date by the time the caller acts on it, so log() and logEventAt()
    // check the logger again under the lock.
    return logState().activeLogger.load (std::memory_order_acquire) != nullptr;
}

void log (const juce::String& line)
{
    auto& state = logState();
    const juce::ScopedLock sl (state.lock);

    if (state.logger != nullptr)
        state.logger->logMessage (line);
}

void logEvent (const juce::String& event, const juce::var& data)
{
    logEventAt (juce::Time::currentTimeMillis(), event, data);
}

void logEventAt (juce::int64 timeMillis, const juce::String& event, const juce::var& data)
{
    auto& state = logState();
    const juce::ScopedLock sl (state.lock);

    // Leaves before the record is built, so an event costs no JSON work while logging is off.
    if (state.logger == nullptr)
        return;

    auto* record = new juce::DynamicObject();
    // The var takes shared ownership of the object and frees it on return.
    const juce::var recordValue (record);
    record->setProperty ("t", timeMillis);
    record->setProperty ("event", event);
    record->setProperty ("data", data);

    // The true argument puts the JSON on a single line, so each event is one line of the log.
    state.logger->logMessage (juce::JSON::toString (recordValue, true, 15));
}

juce::File logFolder()
{
    const auto base = platform::userAppDataFolder();

    // Without a base folder the names below would resolve against the filesystem root.
    if (base == juce::File())
        return {};

    const auto folder = base.getChildFile ("Vantorel").getChildFile ("Logs");
    folder.createDirectory();
    return folder;
}

void initialise()
{
    if (! platform::crashSignalHandlersInstalled())
    {
        // The path must be ready before the handlers are installed, because inside a signal
        // writeCrashReport only reads it.
        std::call_once (crashLogPathOnce, prepareCrashLogPath);
        platform::installCrashSignalHandlers (writeCrashReport);
    }

    auto& state = logState();
    const juce::ScopedLock sl (state.lock);

    // Makes repeated calls harmless: the logger already open stays.
    if (state.logger != nullptr)
        return;

    const auto setting = juce::SystemStats::getEnvironmentVariable ("VANTOREL_LOG", {});

    // Any other value turns logging on, even "false".
    if (setting.isEmpty() || setting == "0")
        return;

    const auto folder = logFolder();

    if (folder == juce::File())
        return;

    state.logger = std::make_unique<juce::FileLogger> (folder.getChildFile ("vantorel.log"), "VANTOREL",
                                                       maximumInitialLogSize);
    // Published only once the logger is complete; the release store pairs with the acquire load in
    // isLogging().
    state.activeLogger.store (state.logger.get(), std::memory_order_release);
}

void writeCrashReport (void*)
{
    if (platform::currentCrashSignal() == 0)
    {
        // Called directly, not from a signal: working the path out here is safe.
        std::call_once (crashLogPathOnce, prepareCrashLogPath);
        appendCrashReport (crashLogPath);
        return;
    }

    // Inside a signal the once flag is not touched, since waiting on it could block the handler;
    // an empty path means no report.
    if (crashLogPath[0] != 0)
        appendCrashReport (crashLogPath);
}
} // namespace vantorel::diag
