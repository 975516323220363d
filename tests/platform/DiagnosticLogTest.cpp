/*
 * Tests the log's opening, trimming and record format, and the crash reports written beside it.
 * Most tests set VANTOREL_LOG, call diag::initialise() and read the files back as raw bytes, since
 * the line ends are part of what is checked. The environment has to be set first, because
 * initialise() is where the switch takes effect. Crash reports don't depend on the switch, so
 * their tests also check that the main log isn't created by them. The log's state belongs to the
 * process, and tests that need it unopened skip themselves when it is not.
 */
#include "platform/DiagnosticLog.h"

#include "platform/CrashSignals.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace diag = vantorel::diag;
using vantorel::test::setEnvironment;
using vantorel::test::temporaryHome;

// Ends where the time begins, so it can be compared as a fixed text. The leading line break
// matters when the log is appended to a file whose last line was cut short.
const std::string headerStart = "\r\n**********************************************************\r\nVANTOREL\r\nLog started: ";

// Spelled out here and not taken from diag::logFolder(), so that the tests compare two independent
// answers.
juce::File expectedLogFolder()
{
    return temporaryHome().getChildFile ("config").getChildFile ("Vantorel").getChildFile ("Logs");
}

juce::File logFile()
{
    return expectedLogFolder().getChildFile ("vantorel.log");
}

juce::File crashFile()
{
    return expectedLogFolder().getChildFile ("vantorel-crash.log");
}

// Built from pointer and size, so that the bytes, CRs included, arrive unchanged.
std::string contentsOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// Counts matches that don't overlap. The part must not be empty, because the search moves on by
// its length.
int countOf (const std::string& text, const std::string& part)
{
    int count = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++count;

    return count;
}

// Splits at CR LF pairs alone; a lone CR or LF stays inside its line, where a caller can find it.
// "a\r\n\r\nb\r\n" gives "a", "" and "b": blank lines are kept, but a final line end adds no empty
// line.
std::vector<std::string> crLfLines (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;

    for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 2;
    }

    if (start < text.size())
        lines.push_back (text.substr (start));

    return lines;
}

// Logging is process-wide and opens once; these tests rely on CTest's process per test.
#define REQUIRE_FRESH_LOG()                                                                   \
    if (diag::isLogging() || logFile().exists())                                              \
    GTEST_SKIP() << "needs a fresh process (run through ctest)"

//==============================================================================
struct SwitchCase
{
    const char* name;
    // No value means that the variable is removed, which is a different case from setting it to
    // "".
    std::optional<const char*> value;
    bool opens;
};

// GoogleTest finds this by its name and the argument's type and uses it to print the parameter.
void PrintTo (const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogSwitch : public testing::TestWithParam<SwitchCase>
{
};

TEST_P (LogSwitch, OpensTheLogOnlyForValuesOtherThanEmptyAndZero)
{
    REQUIRE_FRESH_LOG();
    const auto& c = GetParam();
    setEnvironment ("VANTOREL_LOG", c.value ? *c.value : nullptr);

    diag::initialise();
    // Both calls are also made in the cases where the log stays shut, to show that they don't
    // create the file.
    diag::log ("probe: a line");
    diag::logEvent ("clicks", juce::var (3));

    EXPECT_EQ (diag::isLogging(), c.opens);
    EXPECT_EQ (logFile().existsAsFile(), c.opens);

    if (c.opens)
    {
        const auto text = contentsOf (logFile());
        // rfind with position 0 can match at the start alone, so this asks whether the text begins
        // with the header.
        EXPECT_EQ (text.rfind (headerStart, 0), 0u);
        EXPECT_NE (text.find ("\r\nprobe: a line\r\n"), std::string::npos);
        EXPECT_EQ (countOf (text, "\"event\": \"clicks\""), 1);
    }
}

// Just "" and "0" mean off. "00" and "false" are here to show that the value is not read as a
// number or a word.
INSTANTIATE_TEST_SUITE_P (Values, LogSwitch,
                          testing::Values (SwitchCase { "unset", std::nullopt, false },
                                           SwitchCase { "empty", "", false },
                                           SwitchCase { "zero", "0", false },
                                           SwitchCase { "one", "1", true },
                                           SwitchCase { "yes", "yes", true },
                                           SwitchCase { "doubleZero", "00", true },
                                           SwitchCase { "false", "false", true }),
                          [] (const auto& param) { return std::string (param.param.name); });

TEST (DiagnosticLog, OpensAtALaterInitialiseOnceTheVariableIsSet)
{
    REQUIRE_FRESH_LOG();
    // The first call finds logging off and must not settle the matter for the rest of the process.
    diag::initialise();
    EXPECT_FALSE (diag::isLogging());

    setEnvironment ("VANTOREL_LOG", "1");
    diag::initialise();
    EXPECT_TRUE (diag::isLogging());
    EXPECT_TRUE (logFile().existsAsFile());
}

TEST (DiagnosticLog, TwoInitialiseCallsShareOneLoggerAndOneHeader)
{
    REQUIRE_FRESH_LOG();
    setEnvironment ("VANTOREL_LOG", "1");

    diag::initialise();
    // The address identifies the logger, so the later comparison fails if a second initialise()
    // replaced it.
    auto* first = diag::logState().logger.get();
    diag::log ("first: written");
    diag::initialise();
    diag::log ("second: written");

    EXPECT_EQ (diag::logState().logger.get(), first);
    const auto text = contentsOf (logFile());
    EXPECT_EQ (countOf (text, "Log started: "), 1);
    EXPECT_LT (text.find ("first: written\r\n"), text.find ("second: written\r\n"));
    // Needed beside the order check: a missing text gives npos, the largest value, and would pass
    // as coming later.
    EXPECT_NE (text.find ("second: written\r\n"), std::string::npos);
}

TEST (DiagnosticLog, LogFolderIsVantorelLogsInTheConfigFolder)
{
    // The folder is asked for without initialise() in this test, and it must exist on disk
    // afterwards.
    EXPECT_EQ (diag::logFolder(), expectedLogFolder());
    EXPECT_TRUE (expectedLogFolder().isDirectory());
}

TEST (DiagnosticLog, NoApplicationDataFolderMeansNoLogAndNoCrashFile)
{
    REQUIRE_FRESH_LOG();
    // With an empty HOME, a path built from it would land in the root folder. Either name may
    // already exist on the machine, so the test compares before and after and doesn't demand that
    // they be absent.
    const bool rootFolderExisted = juce::File ("/Vantorel").exists();
    const bool rootConfigExisted = juce::File ("/.config").exists();
    setEnvironment ("HOME", "");
    setEnvironment ("XDG_CONFIG_HOME", nullptr);
    setEnvironment ("VANTOREL_LOG", "1");

    // A default juce::File has an empty path and stands here for "no folder".
    EXPECT_EQ (diag::logFolder(), juce::File());
    diag::initialise();
    diag::log ("nowhere: to go");
    // Has to return quietly too, although there is nowhere to put a report.
    diag::writeCrashReport (nullptr);

    EXPECT_FALSE (diag::isLogging());
    EXPECT_EQ (juce::File ("/Vantorel").exists(), rootFolderExisted);
    EXPECT_EQ (juce::File ("/.config").exists(), rootConfigExisted);
}

//==============================================================================
struct TrimCase
{
    const char* name;
    int64_t existingSize;
};

void PrintTo (const TrimCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogTrimming : public testing::TestWithParam<TrimCase>
{
};

TEST_P (LogTrimming, KeepsTheLastFourMebibytesFromALineBreak)
{
    REQUIRE_FRESH_LOG();
    constexpr int64_t limit = 4 * 1024 * 1024;
    const auto size = static_cast<size_t> (GetParam().existingSize);

    // 37-byte lines, so the cut point falls inside a line.
    std::string existing;
    existing.reserve (size + 64);

    // Stops at the first line that reaches the size, so the text may overshoot by part of a line;
    // the resize below cuts it to the exact size.
    for (int i = 0; existing.size() < size; ++i)
        existing += "entry " + std::to_string (1000000 + i) + " ....................\r\n";

    existing.resize (size);
    // initialise() hasn't run yet, so the test must make the folder itself before it plants the
    // old log.
    ASSERT_TRUE (expectedLogFolder().createDirectory());
    ASSERT_TRUE (logFile().replaceWithData (existing.data(), existing.size()));

    std::string kept = existing;

    // Strictly greater: a file of exactly 4 MiB is kept whole, which is why that size is among the
    // cases.
    if (static_cast<int64_t> (size) > limit)
    {
        // For 5 MiB the cut is at 5,242,880 - 4,194,304 = 1,048,576. The kept part starts at the
        // first CR or LF from there on, so it begins with the line break itself and is at most 4
        // MiB long.
        const auto lineBreak = existing.find_first_of ("\r\n", size - static_cast<size_t> (limit));
        ASSERT_NE (lineBreak, std::string::npos);
        kept = existing.substr (lineBreak);
        EXPECT_LE (static_cast<int64_t> (kept.size()), limit);
    }

    setEnvironment ("VANTOREL_LOG", "1");
    diag::initialise();

    const auto text = contentsOf (logFile());
    ASSERT_GE (text.size(), kept.size());
    // Inside EXPECT_TRUE, so that a failure doesn't print megabytes of log.
    EXPECT_TRUE (text.compare (0, kept.size(), kept) == 0);
    // The new header must follow the kept text directly, with nothing lost or added between them.
    EXPECT_EQ (text.compare (kept.size(), headerStart.size(), headerStart), 0);
}

INSTANTIATE_TEST_SUITE_P (Sizes, LogTrimming,
                          testing::Values (TrimCase { "fiveMebibytes", 5 * 1024 * 1024 },
                                           TrimCase { "fourMebibytes", 4 * 1024 * 1024 },
                                           TrimCase { "small", 1000 }),
                          [] (const auto& param) { return std::string (param.param.name); });

//==============================================================================
TEST (DiagnosticLog, EventRecordsAreOneLineWithTimeEventDataInOrder)
{
    REQUIRE_FRESH_LOG();
    setEnvironment ("VANTOREL_LOG", "1");
    diag::initialise();

    auto* clicks = new juce::DynamicObject();
    // The var holds a counted reference to the object, so the raw pointer stays usable while
    // clickData lives.
    juce::var clickData (clicks);
    clicks->setProperty ("count", 3);
    clicks->setProperty ("worst", 0.125);
    // A line feed inside the data must be escaped in the record, or the record would break into
    // two lines.
    clicks->setProperty ("note", "multi\nline");
    clicks->setProperty ("channels", juce::Array<juce::var> { 0, 1 });

    const struct
    {
        const char* event;
        juce::var data;
    } events[] = { { "clicks", clickData },
                   { "dropouts", juce::Array<juce::var> { 1, 2.5, "x" } },
                   { "structured-state", "restored" },
                   { "prepare", true } };

    // Taken around the logging calls, so each record's time must lie between the two, ends
    // included.
    const auto before = juce::Time::currentTimeMillis();

    for (const auto& e : events)
        diag::logEvent (e.event, e.data);

    const auto after = juce::Time::currentTimeMillis();

    std::vector<std::string> records;

    for (const auto& line : crLfLines (contentsOf (logFile())))
        if (line.rfind ("{", 0) == 0)
            records.push_back (line);

    ASSERT_EQ (records.size(), std::size (events));

    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto& line = records[i];
        SCOPED_TRACE (line);
        EXPECT_EQ (line.rfind ("{\"t\": ", 0), 0u);
        EXPECT_EQ (line.back(), '}');
        EXPECT_EQ (line.find ('\n'), std::string::npos);
        EXPECT_EQ (line.find ('\r'), std::string::npos);

        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (line.c_str()));
        auto* object = parsed.getDynamicObject();
        ASSERT_NE (object, nullptr);
        const auto& members = object->getProperties();
        ASSERT_EQ (members.size(), 3);
        // The order matters as well as the names: the parsed set keeps the order in which the
        // members stood in the text.
        EXPECT_EQ (members.getName (0).toString(), "t");
        EXPECT_EQ (members.getName (1).toString(), "event");
        EXPECT_EQ (members.getName (2).toString(), "data");

        const auto t = static_cast<juce::int64> (members.getValueAt (0));
        EXPECT_GE (t, before);
        EXPECT_LE (t, after);
        EXPECT_EQ (members.getValueAt (1).toString(), events[i].event);
        // Compared as JSON text, because the parsed object is a different instance from the one
        // logged and it is the contents that must agree.
        EXPECT_EQ (juce::JSON::toString (members.getValueAt (2), true),
                   juce::JSON::toString (events[i].data, true));
    }
}

//==============================================================================
// Checks the layout of every report in a crash log and returns their time texts.
std::vector<std::string> reportTimes (const std::string& text)
{
    std::vector<std::string> times;

    // Works on the raw bytes, before the split, and flags an LF without a CR before it or a CR
    // without an LF after it.
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ADD_FAILURE() << "line break other than CR LF at byte " << i;

    static const std::regex timeForm (
        "[0-9]{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} ([1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9](am|pm)");
    // The displacement is lower-case hex without leading zeros, or a single 0.
    static const std::regex frameForm ("([0-9]+): (.+) \\+ 0x(0|[1-9a-f][0-9a-f]*)");
    const std::string prefix = "Vantorel crashed at ";
    const auto lines = crLfLines (text);
    size_t i = 0;

    while (i < lines.size())
    {
        if (lines[i].rfind (prefix, 0) != 0 || i + 1 >= lines.size() || ! lines[i + 1].empty())
        {
            ADD_FAILURE() << "report does not start with its time line and a blank line: " << lines[i];
            return times;
        }

        const auto time = lines[i].substr (prefix.size());
        EXPECT_TRUE (std::regex_match (time, timeForm)) << time;
        times.push_back (time);

        size_t j = i + 2;
        // Starts at -1 so that a first frame numbered 0 passes the check for rising numbers.
        long lastIndex = -1;

        // Stops at the blank line. A report without frames passes, since j then already stands on
        // that line.
        for (; j < lines.size() && ! lines[j].empty(); ++j)
        {
            std::smatch frame;

            if (! std::regex_match (lines[j], frame, frameForm))
            {
                ADD_FAILURE() << "not a frame line: " << lines[j];
                // A bad frame line doesn't upset the layout, so the scan goes on to the end of the
                // report.
                continue;
            }

            const long index = std::stol (frame[1].str());
            // Rising, but not necessarily by one: a frame that no module owns gets no line, so
            // numbers may be missing.
            EXPECT_GT (index, lastIndex);
            EXPECT_LT (index, 128);
            lastIndex = index;
        }

        if (j + 1 >= lines.size() || lines[j + 1] != std::string (40, '-'))
        {
            ADD_FAILURE() << "report does not end with a blank line and the rule";
            return times;
        }

        // j is the blank line and j + 1 the rule. With the time line at 0 and three frames at 2 to
        // 4, j is 5 and the next report starts at 7.
        i = j + 2;
    }

    return times;
}

TEST (CrashLog, EachReportHasTimeTraceAndRuleInCrLfText)
{
    const bool logExisted = logFile().exists();
    // The same date form as in the report, taken before and after. The form is exact to the
    // second, so if the clock ticks in between, a report may match either text.
    const auto before = juce::Time::getCurrentTime().toString (true, true).toStdString();
    diag::writeCrashReport (nullptr);
    diag::writeCrashReport (nullptr);
    const auto after = juce::Time::getCurrentTime().toString (true, true).toStdString();

    const auto text = contentsOf (crashFile());
    const auto times = reportTimes (text);
    // Also protects the end() - 2 below, which needs two entries.
    ASSERT_GE (times.size(), 2u);

    // Just the last two reports are compared; the file may hold older ones from other tests.
    for (auto time = times.end() - 2; time != times.end(); ++time)
        EXPECT_TRUE (*time == before || *time == after) << *time << " vs " << before << " / " << after;

    EXPECT_TRUE (juce::String (text).endsWith ("\r\n\r\n" + juce::String::repeatedString ("-", 40) + "\r\n"));
    EXPECT_EQ (logFile().exists(), logExisted);
}

// Uses up the stack by more than 4 KiB a call. The volatile array and the addition after the call
// keep the compiler from turning the recursion into a loop.
unsigned recurseDeeply (unsigned depth)
{
    volatile char frame[4096];
    frame[depth % sizeof (frame)] = static_cast<char> (depth);

    if (depth == ~0u)
        return 0;

    return recurseDeeply (depth + 1) + static_cast<unsigned> (frame[0]);
}

TEST (CrashLog, ACrashingProcessWritesAReportAndStillDiesOfItsSignal)
{
    // Two runs of a program that crashes (a raised SIGSEGV, then a stack overflow), without
    // VANTOREL_LOG: two more reports, and the signal's own default action still ends each run.
    const auto reportsBefore = crashFile().exists() ? reportTimes (contentsOf (crashFile())).size() : 0;
    // Remembered and not assumed to be false, because an earlier test in the same home folder may
    // have left a log.
    const bool logExisted = logFile().exists();

    for (int run = 0; run < 2; ++run)
    {
        const pid_t child = ::fork();

        if (child == 0)
        {
            const rlimit noCore { 0, 0 };
            ::setrlimit (RLIMIT_CORE, &noCore);
            // Called in the child, so the crash handling it sets up is not left behind in the test
            // process.
            diag::initialise();

            if (run == 0)
                ::raise (SIGSEGV);
            else
                ::_exit (static_cast<int> (recurseDeeply (0))); // the report runs on the alternate stack

            ::_exit (91);
        }

        int status = 0;
        // Waiting first means that the child has finished writing before the crash file is read.
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        // A child that outlives its signal exits with 91 and fails here.
        ASSERT_TRUE (WIFSIGNALED (status)) << "status " << status;
        EXPECT_EQ (WTERMSIG (status), SIGSEGV);
        // Exactly one more report after each run: one crash must not be reported twice.
        // reportTimes also checks the layout of what the dying child wrote.
        EXPECT_EQ (reportTimes (contentsOf (crashFile())).size(), reportsBefore + static_cast<size_t> (run + 1));
    }

    EXPECT_EQ (logFile().exists(), logExisted);
}
} // namespace
