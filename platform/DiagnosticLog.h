#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vantorel::diag
{
// Process-wide state of the diagnostic log. `logger` is set once, by initialise(), and deleted
// only at process exit; `activeLogger` mirrors it so other threads can test it without `lock`.
struct LogState
{
    LogState() = default;
    ~LogState();

    juce::CriticalSection lock;
    std::unique_ptr<juce::FileLogger> logger;
    std::atomic<juce::FileLogger*> activeLogger { nullptr };

    JUCE_DECLARE_NON_COPYABLE (LogState)
};

LogState& logState();

// True while the log is open. Lock-free, for callers (the audio thread among them) that skip
// building a message when nobody will read it.
bool isLogging() noexcept;

// Writes one line when the log is open. Always takes the lock.
void log (const juce::String& line);

// Writes one single-line JSON record {"t": <ms since 1970>, "event": <event>, "data": <data>}.
void logEvent (const juce::String& event, const juce::var& data);

// The same record with a time taken earlier: for events that happened on another thread and are
// written later.
void logEventAt (juce::int64 timeMillis, const juce::String& event, const juce::var& data);

// The folder "Vantorel/Logs" in the per-user application-data folder, created if missing.
// juce::File() when there is no application-data folder: nothing is written then.
juce::File logFolder();

// Called by every processor constructor: installs the crash handler once per process, and opens
// the log when VANTOREL_LOG is set to anything but "" or "0" (re-read on every call until open).
void initialise();

// Appends a crash report with a stack trace to "vantorel-crash.log" in logFolder(). Runs inside
// the crash signal handler; the argument is ignored.
void writeCrashReport (void* exceptionInformation);
} // namespace vantorel::diag
