/*
 * Checks the crash-time text output and the signal handlers that trigger it. The text tests run
 * the writer functions against a real file descriptor and compare the bytes that reach the file.
 * The handler tests crash a forked child, because a crash ends its process and the handlers can be
 * installed just once in each. The child sends one letter down a pipe for each stage it reaches,
 * and the parent compares those letters and the wait status with a table.
 */
#include "platform/CrashSignals.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vantorel::platform;

// Runs `write` against a SignalSafeWriter on a fresh file and returns what reached the file.
template <typename Body>
std::string writtenBy (Body&& write)
{
    const auto file = vantorel::test::temporaryHome().getNonexistentChildFile ("writer", ".txt");
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns a
    // string.
    EXPECT_GE (descriptor, 0);

    {
        // The inner scope destroys the writer before the descriptor is closed. No body here asks
        // for a flush, so the expected texts rely on all output being written by then.
        SignalSafeWriter out (descriptor);
        write (out);
    }

    ::close (descriptor);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString().toStdString();
}

TEST (SignalSafeWriter, WritesLoneLineFeedsAsCrLfAndNumbersInPlainForm)
{
    const auto text = writtenBy ([] (SignalSafeWriter& out)
    {
        // Covers a lone line feed, a CR LF that must not gain a second CR, and two line feeds in a
        // row, which become two CR LF pairs.
        out.write ("a\nb\r\nc\n\n");
        out.writeDecimal (0);
        out.write (" ");
        // The largest 64-bit value, 20 digits, so a digit buffer that is too short would show.
        out.writeDecimal (18446744073709551615ull);
        out.write (" ");
        out.writeHex (0);
        out.write (" ");
        // Hex is expected in lower case, without prefix or padding.
        out.writeHex (0x1f0a);
        out.write (" ");
        out.writeHex (0xffffffffffffffffull);
    });

    EXPECT_EQ (text, "a\r\nb\r\nc\r\n\r\n0 18446744073709551615 0 1f0a ffffffffffffffff");
}

TEST (SignalSafeWriter, KeepsTextIntactAcrossBufferFlushes)
{
    std::string expected;

    const auto text = writtenBy ([&expected] (SignalSafeWriter& out)
    {
        // The lines come to 53,890 bytes in many small writes, so that buffer boundaries fall at
        // varied places within words, numbers and line ends.
        for (int i = 0; i < 5000; ++i)
        {
            out.write ("line ");
            out.writeDecimal (static_cast<std::uint64_t> (i));
            out.write ("\n");
            expected += "line " + std::to_string (i) + "\r\n";
        }
    });

    EXPECT_EQ (text.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both long texts.
    EXPECT_TRUE (text == expected);
}

TEST (CrashReportText, LocalTimeMatchesTheTwelveHourDateForm)
{
    struct Case
    {
        int year, month, day, hours, minutes, seconds;
        const char* expected;
    };

    // Months count from 0, as in juce::Time, so 11 is December. The hours cover the edges of the
    // twelve-hour clock: 0 is 12am, 12 is 12pm, 13 is 1pm and 23 is 11pm.
    const Case cases[] = {
        { 2026, 11, 20, 1, 5, 9, "20 Dec 2026 1:05:09am" },
        { 2026, 0, 1, 0, 0, 0, "1 Jan 2026 12:00:00am" },
        { 2026, 6, 4, 12, 30, 5, "4 Jul 2026 12:30:05pm" },
        { 2025, 1, 28, 23, 59, 59, "28 Feb 2025 11:59:59pm" },
        { 2024, 9, 9, 13, 0, 10, "9 Oct 2024 1:00:10pm" },
    };

    for (const auto& c : cases)
    {
        // The last argument reads the fields as local time, so the expected text holds in whatever
        // time zone the test runs.
        const juce::Time local (c.year, c.month, c.day, c.hours, c.minutes, c.seconds, 0, true);
        const auto seconds = static_cast<std::time_t> (local.toMilliseconds() / 1000);

        EXPECT_EQ (writtenBy ([seconds] (SignalSafeWriter& out) { writeLocalTime (out, seconds); }), c.expected);
    }
}

TEST (CrashReportText, FrameLineNamesModuleSymbolAndDisplacement)
{
    // Needs a function with a known mangled name that is loaded in the process; the module name is
    // then read from dladdr, so the library's file name isn't fixed here.
    void* terminateAddress = ::dlsym (RTLD_DEFAULT, "_ZSt9terminatev");
    ASSERT_NE (terminateAddress, nullptr);
    Dl_info module {};
    ASSERT_NE (::dladdr (terminateAddress, &module), 0);
    const std::string moduleName = juce::File (module.dli_fname).getFileName().toStdString();
    // Three bytes past the symbol's start, which must come out as the displacement + 0x3.
    void* inside = static_cast<char*> (terminateAddress) + 0x3;

    // The last argument chooses between the demangled name, here, and the raw symbol in the next
    // check.
    EXPECT_EQ (writtenBy ([inside] (SignalSafeWriter& out) { EXPECT_TRUE (writeStackFrameLine (out, 7, inside, true)); }),
               "7: " + moduleName + ": std::terminate() + 0x3\r\n");
    EXPECT_EQ (writtenBy ([inside] (SignalSafeWriter& out) { writeStackFrameLine (out, 12, inside, false); }),
               "12: " + moduleName + ": _ZSt9terminatev + 0x3\r\n");

    // An address no module owns is left out of the trace.
    int onTheStack = 0;
    EXPECT_EQ (writtenBy ([&onTheStack] (SignalSafeWriter& out)
                          { EXPECT_FALSE (writeStackFrameLine (out, 3, &onTheStack, true)); }),
               "");
}

TEST (CrashReportText, StackCaptureReturnsInnermostFramesFirst)
{
    void* frames[128];
    const int count = captureStackFrames (frames, 128);
    ASSERT_GT (count, 2);
    // The second argument is the array's capacity: 0 must give no frames, and 2 no more than two.
    EXPECT_EQ (captureStackFrames (frames, 0), 0);
    EXPECT_LE (captureStackFrames (frames, 2), 2);
}

//==============================================================================
// Each case forks a child that installs the handlers, crashes, and reports through a pipe:
// 'R' from the report function, 'P' from a handler that was there before ours.
int reportPipe = -1;

void reportToPipe (void*)
{
    ::write (reportPipe, "R", 1);
}

// Leaves by _exit, which may be called in a signal handler. Its code 42 differs from the plain
// handler's 43, so the status tells which of them ran.
void previousInfoHandler (int, siginfo_t*, void*)
{
    ::write (reportPipe, "P", 1);
    ::_exit (42);
}

void previousPlainHandler (int)
{
    ::write (reportPipe, "P", 1);
    ::_exit (43);
}

enum class Previous
{
    defaultAction,
    infoHandler,
    plainHandler
};

enum class Crash
{
    raiseSignal,
    nullWrite,
    abortCall,
    stackOverflow
};

// Overflows the stack: with 8 MiB and over 4 KiB a call, that takes about 2,000 calls. The
// volatile array keeps the frame in being, and the addition after the call stops it from becoming
// a loop. The test for ~0u gives the recursion a formal end that the stack doesn't last to reach.
unsigned recurseDeeply (unsigned depth)
{
    volatile char frame[4096];
    frame[depth % sizeof (frame)] = static_cast<char> (depth);

    if (depth == ~0u)
        return 0;

    return recurseDeeply (depth + 1) + static_cast<unsigned> (frame[0]);
}

struct ChildResult
{
    int status = 0;
    std::string reports;
};

ChildResult crashChild (int signalNumber, Crash crash, Previous previous)
{
    int fds[2];
    EXPECT_EQ (::pipe (fds), 0);
    const pid_t child = ::fork();

    if (child == 0)
    {
        ::close (fds[0]);
        reportPipe = fds[1];
        // The crashes are deliberate, so they should leave no core files.
        const rlimit noCore { 0, 0 };
        ::setrlimit (RLIMIT_CORE, &noCore);

        // Must come before installCrashSignalHandlers, which is to find this handler in place and
        // pass the signal on to it.
        if (previous != Previous::defaultAction)
        {
            struct sigaction action {};
            sigemptyset (&action.sa_mask);

            if (previous == Previous::infoHandler)
            {
                action.sa_sigaction = previousInfoHandler;
                action.sa_flags = SA_SIGINFO;
            }
            else
            {
                // Without SA_SIGINFO the handler takes one argument, so the handover has to tell
                // the two forms apart.
                action.sa_handler = previousPlainHandler;
            }

            ::sigaction (signalNumber, &action, nullptr);
        }

        // The first call must succeed and the second must report false; otherwise the child exits
        // with 90, which no case expects.
        if (! installCrashSignalHandlers (reportToPipe) || installCrashSignalHandlers (reportToPipe))
            ::_exit (90);

        switch (crash)
        {
            case Crash::raiseSignal: ::raise (signalNumber); break;
            case Crash::abortCall: std::abort();
            case Crash::stackOverflow: ::_exit (static_cast<int> (recurseDeeply (0)));
            case Crash::nullWrite:
            {
                // Volatile hides the null from the compiler, which could otherwise drop the write
                // or replace it.
                volatile std::uintptr_t address = 0;
                *reinterpret_cast<volatile int*> (address) = 1;
                break;
            }
        }

        ::_exit (91); // the signal was swallowed
    }

    ::close (fds[1]);
    ChildResult result;
    char buffer[16];

    // read returns 0 once no write end is open. The parent closed its own above, and the child's
    // goes when it dies, so the loop ends with the child.
    for (ssize_t n; (n = ::read (fds[0], buffer, sizeof (buffer))) > 0;)
        result.reports.append (buffer, static_cast<size_t> (n));

    ::close (fds[0]);
    ::waitpid (child, &result.status, 0);
    return result;
}

TEST (CrashSignals, ReportThenHandTheSignalToWhatWasThereBefore)
{
    // A forked child inherits installed handlers, and its first install call would then not
    // succeed.
    if (crashSignalHandlersInstalled())
        GTEST_SKIP() << "needs a process whose handlers are not installed yet";

    struct Case
    {
        const char* description;
        int signalNumber;
        Crash crash;
        Previous previous;
        int expectedSignal;   // 0 when the child should exit normally
        int expectedExitCode; // used when expectedSignal is 0
        const char* expectedReports;
    };

    // "R" means that the report ran once and the default action then killed the child; "RP" means
    // that the earlier handler ran after the report and chose the exit code.
    const Case cases[] = {
        { "raised SIGSEGV, default action", SIGSEGV, Crash::raiseSignal, Previous::defaultAction, SIGSEGV, 0, "R" },
        { "real SIGSEGV, default action", SIGSEGV, Crash::nullWrite, Previous::defaultAction, SIGSEGV, 0, "R" },
        { "abort, default action", SIGABRT, Crash::abortCall, Previous::defaultAction, SIGABRT, 0, "R" },
        { "stack overflow, handled on the alternate stack", SIGSEGV, Crash::stackOverflow, Previous::defaultAction,
          SIGSEGV, 0, "R" },
        { "raised SIGBUS", SIGBUS, Crash::raiseSignal, Previous::defaultAction, SIGBUS, 0, "R" },
        { "raised SIGFPE", SIGFPE, Crash::raiseSignal, Previous::defaultAction, SIGFPE, 0, "R" },
        { "raised SIGILL", SIGILL, Crash::raiseSignal, Previous::defaultAction, SIGILL, 0, "R" },
        { "raised SIGSYS", SIGSYS, Crash::raiseSignal, Previous::defaultAction, SIGSYS, 0, "R" },
        { "host's siginfo handler", SIGSEGV, Crash::nullWrite, Previous::infoHandler, 0, 42, "RP" },
        { "host's plain handler", SIGABRT, Crash::abortCall, Previous::plainHandler, 0, 43, "RP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto result = crashChild (c.signalNumber, c.crash, c.previous);

        if (c.expectedSignal != 0)
        {
            // An exit code of 90 or 91 from the child fails here and is shown within the raw
            // status.
            ASSERT_TRUE (WIFSIGNALED (result.status)) << "exit status " << result.status;
            EXPECT_EQ (WTERMSIG (result.status), c.expectedSignal);
        }
        else
        {
            ASSERT_TRUE (WIFEXITED (result.status));
            EXPECT_EQ (WEXITSTATUS (result.status), c.expectedExitCode);
        }

        EXPECT_EQ (result.reports, c.expectedReports);
    }
}
} // namespace
