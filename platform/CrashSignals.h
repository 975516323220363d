#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace vantorel::platform
{
// Same shape as juce::SystemStats::CrashHandlerFunction. From a signal it receives the siginfo_t*.
using CrashReportFunction = void (*) (void* exceptionInformation);

// Installs, once per process, handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGSYS.
// The handler calls `report` (once per process; later crashes only pass on), then hands the
// signal to whatever was installed before: the previous handler is called, or the previous
// disposition is restored and the signal raised again, so a host's own crash handling and the
// default core dump still happen. Returns false when the handlers were already installed.
// The previous handlers come back when this module is unloaded.
bool installCrashSignalHandlers (CrashReportFunction report);

bool crashSignalHandlersInstalled() noexcept;

// The fatal signal whose report is being written, or 0 when no report is under way.
int currentCrashSignal() noexcept;

//==============================================================================
// Building blocks for a crash report that stay usable inside a signal handler: no locks, no
// allocation, output through write(2).

// Buffers text for a file descriptor and writes every lone LF as CR LF.
class SignalSafeWriter
{
public:
    explicit SignalSafeWriter (int fileDescriptor) noexcept;
    ~SignalSafeWriter();

    void write (const char* text) noexcept;
    void write (const char* text, std::size_t length) noexcept;
    void writeDecimal (std::uint64_t value) noexcept;
    // Lowercase, without leading zeros.
    void writeHex (std::uint64_t value) noexcept;
    void flush() noexcept;

    SignalSafeWriter (const SignalSafeWriter&) = delete;
    SignalSafeWriter& operator= (const SignalSafeWriter&) = delete;

private:
    void put (char c) noexcept;

    int descriptor;
    std::size_t used = 0;
    char previous = 0;
    char buffer[16384];
};

// Local time in the form of juce::Time::toString (true, true), e.g. "20 Dec 2026 1:05:09am".
void writeLocalTime (SignalSafeWriter& out, std::time_t secondsSinceEpoch) noexcept;

// Up to maxFrames return addresses of the calling thread's stack, innermost first.
int captureStackFrames (void** frames, int maxFrames) noexcept;

// Writes "index: module: symbol + 0xdisplacement" and a line break for an address whose symbol
// is known; writes nothing and returns false otherwise. Symbol names are demangled when asked
// (that step allocates) and cut to 255 characters.
bool writeStackFrameLine (SignalSafeWriter& out, int index, void* address, bool demangle) noexcept;
} // namespace vantorel::platform
