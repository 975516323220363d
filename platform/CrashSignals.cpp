/*
 * Catches the fatal signals of the process, lets one thread write a single crash report, and then
 * passes the signal to whatever handled it before. Installation stores the report function, does
 * the allocating warm-up work and sets up a spare stack before it registers any handler. The state
 * shared with the handler lives in atomics, plus a table of previous actions that passing on and
 * unloading both read. The rest is what a report function builds its text from: a buffered writer,
 * a local time stamp, a stack capture and a line for each frame whose symbol is known.
 */
#include "platform/CrashSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace vantorel::platform
{
namespace
{
constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS };
constexpr std::size_t alternateStackSize = 64 * 1024;
constexpr std::size_t maximumSymbolLength = 255;

std::atomic<bool> installed { false };
std::atomic<CrashReportFunction> reportFunction { nullptr };
// Indexed by signal number and filled at installation; passOn and HandlerRemover both restore from
// it.
struct sigaction previousActions[NSIG] {};

// The thread that writes the one report of this process, and whether it has finished.
std::atomic<long> reportingThread { 0 };
std::atomic<bool> reportFinished { false };
// Nonzero only while the report function runs, which is how that function can tell a signal from a
// direct call.
std::atomic<int> handledSignal { 0 };

// Kernel thread ids are never 0, so reportingThread can use 0 for "nobody yet".
long currentThreadId() noexcept
{
    return static_cast<long> (::syscall (SYS_gettid));
}

// SIG_DFL and SIG_IGN are markers, not functions, so they must be restored rather than called.
// sa_handler shares its storage with sa_sigaction, so the test also holds for actions set with
// SA_SIGINFO.
bool isPlainDisposition (const struct sigaction& action) noexcept
{
    return action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN;
}

void passOn (int signalNumber, siginfo_t* info, void* context) noexcept
{
    const auto& previous = previousActions[signalNumber];

    if (! isPlainDisposition (previous))
    {
        // The flag decides which signature the previous handler has; calling it through the other
        // member would pass the wrong arguments.
        if ((previous.sa_flags & SA_SIGINFO) != 0)
            previous.sa_sigaction (signalNumber, info, context);
        else
            previous.sa_handler (signalNumber);

        return;
    }

    // The signal stays blocked until this handler returns, so the raised copy is delivered
    // right after, under the restored disposition; that covers faults and raise()/kill() alike.
    ::sigaction (signalNumber, &previous, nullptr);
    ::raise (signalNumber);
}

void waitForOtherReport() noexcept
{
    // Another thread is writing the report; give it a moment rather than ending the process
    // under it, but never wait forever.
    for (int i = 0; i < 200 && ! reportFinished.load(); ++i)
    {
        // 10 ms a turn, so 200 turns wait about two seconds at most.
        timespec pause { 0, 10 * 1000 * 1000 };
        ::nanosleep (&pause, nullptr);
    }
}

// The first thread to arrive claims the report. A thread that already owns it, for instance
// because a different fatal signal struck inside the report, goes straight to passOn, since
// waiting for itself would only use up the timeout. Other threads wait before passing on.
void handleFatalSignal (int signalNumber, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const auto self = currentThreadId();
    long expected = 0;

    // When the exchange fails, expected receives the id of the owning thread, which the next
    // branch compares with self.
    if (reportingThread.compare_exchange_strong (expected, self))
    {
        handledSignal.store (signalNumber);

        if (auto report = reportFunction.load())
            report (info);

        handledSignal.store (0);
        // Set last, because waiting threads may end the process as soon as they see it.
        reportFinished.store (true);
    }
    else if (expected != self)
    {
        waitForOtherReport();
    }

    passOn (signalNumber, info, context);
    errno = savedErrno;
}

// A stack overflow leaves no room to run the handler on the faulting stack. Only the
// installing thread gets one, and only if it has none; the memory is never freed because a
// host may keep using it after this module is gone.
void provideAlternateStack() noexcept
{
    stack_t current {};

    // A clear SS_DISABLE means the thread already has an alternate stack, which stays in use.
    if (::sigaltstack (nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return;

    void* memory = ::mmap (nullptr, alternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (memory == MAP_FAILED)
        return;

    stack_t alternate {};
    alternate.ss_sp = memory;
    alternate.ss_size = alternateStackSize;
    alternate.ss_flags = 0;

    if (::sigaltstack (&alternate, nullptr) != 0)
        ::munmap (memory, alternateStackSize);
}

// If the host unloads this module, handlers pointing into it must not stay behind.
struct HandlerRemover
{
    ~HandlerRemover()
    {
        if (! installed.load())
            return;

        for (const int signalNumber : fatalSignals)
        {
            // Only signals that still lead to our handler are put back; an action that other code
            // installed later is left as it is.
            struct sigaction current {};

            if (::sigaction (signalNumber, nullptr, &current) == 0
                && (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == handleFatalSignal)
                ::sigaction (signalNumber, &previousActions[signalNumber], nullptr);
        }
    }
};

HandlerRemover handlerRemover;

// Returns a pointer into the given path, so nothing is allocated: "/usr/lib/libx.so" gives
// "libx.so". A path ending in a slash gives an empty string, which writeStackFrameLine checks for.
const char* baseName (const char* path) noexcept
{
    const char* slash = std::strrchr (path, '/');
    return slash != nullptr ? slash + 1 : path;
}

const char* const shortMonthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
} // namespace

//==============================================================================
bool installCrashSignalHandlers (CrashReportFunction report)
{
    bool expected = false;

    // The exchange lets exactly one caller through, so a second call cannot record our own handler
    // as the previous one, which would make passOn call itself.
    if (! installed.compare_exchange_strong (expected, true))
        return false;

    // Stored before any handler is registered, so the first crash already finds it.
    reportFunction.store (report);

    // The first backtrace() loads the unwinder and the first localtime_r() reads the time zone;
    // both allocate, so get them done here rather than in the handler.
    void* warmUp[2];
    ::backtrace (warmUp, 2);
    ::tzset();
    std::tm ignored {};
    const auto now = std::time (nullptr);
    ::localtime_r (&now, &ignored);

    provideAlternateStack();

    for (const int signalNumber : fatalSignals)
    {
        struct sigaction action {};
        action.sa_sigaction = handleFatalSignal;
        // SA_ONSTACK uses the alternate stack on threads that have one; the others run the handler
        // on their normal stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // The empty mask leaves other fatal signals deliverable during a report. The handled
        // signal itself is blocked by default, which passOn relies on when it raises it again.
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, &previousActions[signalNumber]);
    }

    return true;
}

bool crashSignalHandlersInstalled() noexcept
{
    return installed.load();
}

int currentCrashSignal() noexcept
{
    return handledSignal.load();
}

//==============================================================================
SignalSafeWriter::SignalSafeWriter (int fileDescriptor) noexcept
    : descriptor (fileDescriptor)
{
}

// The descriptor must still be open here, as this writes out what is buffered; closing it is left
// to the caller.
SignalSafeWriter::~SignalSafeWriter()
{
    flush();
}

void SignalSafeWriter::put (char c) noexcept
{
    // One call stores up to two bytes, CR and LF, so the buffer is flushed once fewer than two are
    // free.
    if (used + 2 > sizeof (buffer))
        flush();

    // previous survives separate write calls and flushes, so a CR ending one text and an LF
    // starting the next still count as one pair.
    if (c == '\n' && previous != '\r')
        buffer[used++] = '\r';

    buffer[used++] = c;
    previous = c;
}

void SignalSafeWriter::write (const char* text) noexcept
{
    if (text != nullptr)
        write (text, std::strlen (text));
}

void SignalSafeWriter::write (const char* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length; ++i)
        put (text[i]);
}

// Digits come out lowest first and are then put in reverse: 305 is collected as 5, 0, 3. The do
// loop makes zero print as "0", and the largest 64-bit value needs 20 of the 24 places.
void SignalSafeWriter::writeDecimal (std::uint64_t value) noexcept
{
    char digits[24];
    int count = 0;

    do
    {
        digits[count++] = static_cast<char> ('0' + value % 10);
        value /= 10;
    } while (value != 0);

    while (count > 0)
        put (digits[--count]);
}

void SignalSafeWriter::writeHex (std::uint64_t value) noexcept
{
    char digits[20];
    int count = 0;

    do
    {
        digits[count++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);

    while (count > 0)
        put (digits[--count]);
}

// Partial writes continue where they stopped and interrupted ones are retried. On any other error,
// or with a negative descriptor, the pending text is dropped, so put always finds room afterwards.
void SignalSafeWriter::flush() noexcept
{
    std::size_t written = 0;

    while (descriptor >= 0 && written < used)
    {
        const auto result = ::write (descriptor, buffer + written, used - written);

        if (result < 0 && errno == EINTR)
            continue;

        if (result <= 0)
            break;

        written += static_cast<std::size_t> (result);
    }

    used = 0;
}

//==============================================================================
void writeLocalTime (SignalSafeWriter& out, std::time_t secondsSinceEpoch) noexcept
{
    std::tm local {};

    if (::localtime_r (&secondsSinceEpoch, &local) == nullptr)
        return;

    const int hours = local.tm_hour;
    // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
    const int hours12 = hours == 0 ? 12 : (hours <= 12 ? hours : hours - 12);

    out.writeDecimal (static_cast<std::uint64_t> (local.tm_mday));
    out.write (" ");
    // The double modulo keeps the index within 0..11 even for a negative month: -1 gives 11.
    out.write (shortMonthNames[(local.tm_mon % 12 + 12) % 12]);
    out.write (" ");

    const long year = local.tm_year + 1900L;

    if (year < 0)
        out.write ("-");

    out.writeDecimal (static_cast<std::uint64_t> (year < 0 ? -year : year));
    out.write (" ");
    out.writeDecimal (static_cast<std::uint64_t> (hours12));
    out.write (local.tm_min < 10 ? ":0" : ":");
    out.writeDecimal (static_cast<std::uint64_t> (local.tm_min));
    out.write (local.tm_sec < 10 ? ":0" : ":");
    out.writeDecimal (static_cast<std::uint64_t> (local.tm_sec));
    out.write (hours >= 12 ? "pm" : "am");
}

int captureStackFrames (void** frames, int maxFrames) noexcept
{
    if (frames == nullptr || maxFrames <= 0)
        return 0;

    return ::backtrace (frames, maxFrames);
}

bool writeStackFrameLine (SignalSafeWriter& out, int index, void* address, bool demangle) noexcept
{
    Dl_info info {};

    // Checked before anything is written, so a false return leaves no partial line.
    if (address == nullptr || ::dladdr (address, &info) == 0 || info.dli_sname == nullptr
        || info.dli_sname[0] == 0)
        return false;

    out.writeDecimal (static_cast<std::uint64_t> (index));
    out.write (": ");

    if (info.dli_fname != nullptr && baseName (info.dli_fname)[0] != 0)
    {
        out.write (baseName (info.dli_fname));
        out.write (": ");
    }

    char* demangled = nullptr;

    if (demangle)
    {
        int status = -1;
        demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);

        // Plain C names such as "main" fail to demangle, and the raw name is used instead.
        if (status != 0)
        {
            std::free (demangled);
            demangled = nullptr;
        }
    }

    const char* name = demangled != nullptr ? demangled : info.dli_sname;
    out.write (name, std::min (std::strlen (name), maximumSymbolLength));
    std::free (demangled);

    // Distance from the start of the symbol: address 0x1040 in a symbol at 0x1000 prints as 0x40.
    const auto displacement = reinterpret_cast<std::uintptr_t> (address)
                              - reinterpret_cast<std::uintptr_t> (info.dli_saddr);
    out.write (" + 0x");
    out.writeHex (static_cast<std::uint64_t> (displacement));
    out.write ("\n");
    return true;
}
} // namespace vantorel::platform
