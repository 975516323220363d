/*
 * Follows diagnostic reports from the audio side to the log. CallbackMonitor and ClickAudit push
 * into a DiagnosticReportQueue, and later writePending or the queue's writer thread turns what is
 * pending into lines of vantorel.log, which the tests read back. They check the text, order and
 * time stamps, then that the pushing side neither allocates nor blocks on the log's lock, then
 * what a full queue does. Event lines are counted over the whole file, so a test relies on the log
 * holding no earlier events when it starts.
 */
#include "AllocationGuard.h"
#include "TestEnvironment.h"
#include "platform/DiagnosticLog.h"
#include "processor/CallbackMonitor.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
// The variable has to be set before initialise, or the assertion that logging is on could not
// hold. A failed ASSERT leaves only this helper; the calling test goes on.
void turnLoggingOn()
{
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    vantorel::diag::initialise();
    ASSERT_TRUE (vantorel::diag::isLogging());
}

// The log's event lines, with the time field cut out.
juce::StringArray eventLines()
{
    juce::StringArray lines, events;
    lines.addLines (vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString());
    // Only lines that open with the time field count as events, without the "prepare" ones.
    // Cutting at the first comma and space leaves the text from "event" on, closing braces
    // included.
    for (const auto& line : lines)
        if (line.startsWith ("{\"t\": ") && ! line.contains ("\"event\": \"prepare\""))
            events.add (line.fromFirstOccurrenceOf (", ", false, false));
    return events;
}

juce::int64 timeOf (const juce::String& line) { return line.fromFirstOccurrenceOf ("{\"t\": ", false, false).getLargeIntValue(); }

// A monitor window of 25 callbacks of 480 samples at 48 kHz with one overrun and one late call.
void runDropoutWindow (vantorel::CallbackMonitor& monitor, std::int64_t& now, int voices)
{
    // A tick is one microsecond here: 480 samples at 48 kHz last 10 ms, or 10000 ticks.
    const double budgetUs = 10000.0;
    for (int callback = 0; callback < 25; ++callback)
    {
        const bool bad = callback == 3;
        monitor.setCallbackStartTicks (now + (bad ? 10 : 0));
        // A usual callback works for 5000 ticks and rests for 5000, so starts lie one budget
        // apart. Callback 3 starts 10 ticks late and ends at 30000, a load of 2.999, and the next
        // start comes 34990 ticks after its own.
        now += (std::int64_t) (budgetUs * (bad ? 3.0 : 0.5));
        monitor.updateWithTicks (now, 1.0e6, 480, 48000.0, voices);
        now += (std::int64_t) (budgetUs * 0.5);
    }
}

// Half a second of a quiet sine with one spike: one "clicks" report.
void runClickWindow (vantorel::ClickAudit& audit, int& phase, const std::function<int()>& voices,
                     const std::function<vantorel::ClickAuditPatch()>& patch)
{
    juce::AudioBuffer<float> buffer (1, 512);
    // 24 blocks of 512 are 12288 samples, or 256 ms at 48 kHz. The caller keeps phase, so the next
    // window joins on without a jump that could count as a click.
    for (int block = 0; block < 24; ++block)
    {
        for (int i = 0; i < 512; ++i, ++phase)
            buffer.setSample (0, i, 0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) phase / 48000.0f));
        // Overwrites sample 12 * 512 + 100 = 6244 of the window, a step from at most 0.1 to 0.6.
        if (block == 12)
            buffer.setSample (0, 100, 0.6f);
        audit.auditClicks (buffer, 512, 48000.0, voices, patch);
    }
}
} // namespace

TEST (DiagnosticReports, WrittenLinesKeepTheirTextAndTheirOrder)
{
    turnLoggingOn();
    vantorel::DiagnosticReportQueue reports;

    vantorel::DiagnosticReport dropouts;
    dropouts.kind = vantorel::DiagnosticReport::Kind::dropouts;
    dropouts.dropouts = { 25, 1, 2, 2.9994, 35.0, 10.0, 480, 3 };

    vantorel::DiagnosticReport clicks;
    clicks.kind = vantorel::DiagnosticReport::Kind::clicks;
    auto& c = clicks.clicks;
    c.clicks = 3;
    c.windowMs = 256;
    c.peak = 0.6f;
    c.rms = 0.0707f;
    c.voices = 2;
    c.blockSize = 512;
    c.sampleRate = 48000.0;
    c.patch.unisonVoices = 0.5f;
    c.worstCount = 1;
    // Position 6244 at 48 kHz is 130.08 ms, printed as 130.1. The five values, the 0.6 and the
    // last two come out joined as one shape of eight.
    c.worst[0] = { 6244, 5000.0f, 0.8333f, 0.5f, 0.0001f, 2, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 0.6f, { -0.1f, -0.2f }, 2 };

    vantorel::DiagnosticReport nonFinite;
    nonFinite.kind = vantorel::DiagnosticReport::Kind::nonFinite;
    nonFinite.nonFinite = { 1, 256, 44100.0 };

    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (reports.push (dropouts));
    ASSERT_TRUE (reports.push (clicks));
    ASSERT_TRUE (reports.push (nonFinite));
    // Changing the struct after the push must not reach the report already queued: the first line
    // still expects 3 voices, the last one 5.
    dropouts.dropouts.voices = 5;
    ASSERT_TRUE (reports.push (dropouts));
    const auto pushed = juce::Time::currentTimeMillis();
    EXPECT_EQ (reports.pending(), 4);
    EXPECT_TRUE (eventLines().isEmpty()); // nothing is written on the pushing thread
    // Puts 50 ms between pushing and writing, so a stamp taken while writing would fall after
    // "pushed" and fail the check below.
    juce::Thread::sleep (50);
    reports.writePending();

    const auto lines = eventLines();
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[0], "\"event\": \"dropouts\", \"data\": {\"callbacks\": 25, \"overruns\": 1, \"lateArrivals\": 2, "
                         "\"worstLoad\": \"2.999\", \"worstGapMs\": \"35.00\", \"budgetMs\": \"10.00\", \"blockSize\": 480, "
                         "\"voices\": 3}}");
    EXPECT_EQ (lines[1], "\"event\": \"clicks\", \"data\": {\"clicks\": 3, \"windowMs\": 256, \"peak\": \"0.6000\", "
                         "\"rms\": \"0.0707\", \"clipping\": false, \"voices\": 2, \"blockSize\": 512, \"sampleRate\": 48000.0, "
                         "\"patch\": {\"unisonCopies\": 5, \"unisonDetune\": \"0.180\", \"unisonWidth\": \"0.500\", "
                         "\"mono\": false, \"legato\": false, \"retrigger\": true, \"filterEnv\": \"0.020/0.300/0.500/0.300\"}, "
                         "\"worst\": [{\"atMs\": \"130.1\", \"severity\": \"0.833\", \"ratio\": \"5000.0\", \"jerk\": \"0.50000\", "
                         "\"floor\": \"0.000100\", \"voices\": 2, \"shape\": [\"0.10000\", \"0.20000\", \"0.30000\", \"0.40000\", "
                         "\"0.50000\", \"0.60000\", \"-0.10000\", \"-0.20000\"]}]}}");
    EXPECT_EQ (lines[2], "\"event\": \"non-finite-output\", \"data\": {\"replacedBlocks\": 1, \"blockSize\": 256, "
                         "\"sampleRate\": 44100.0}}");
    EXPECT_EQ (lines[3], lines[0].replace ("\"voices\": 3", "\"voices\": 5"));

    // Each line carries the time it was reported at, not the later time it was written.
    juce::StringArray raw;
    raw.addLines (vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString());
    for (const auto& line : raw)
        if (line.startsWith ("{\"t\": ") && ! line.contains ("\"event\": \"prepare\""))
        {
            EXPECT_GE (timeOf (line), before) << line;
            EXPECT_LE (timeOf (line), pushed) << line;
        }
}

TEST (DiagnosticReports, TheAudioSideNeitherAllocatesNorWaitsForTheLog)
{
    turnLoggingOn();
    vantorel::DiagnosticReportQueue reports;
    vantorel::CallbackMonitor monitor { reports };
    vantorel::ClickAudit audit { reports };
    // Made ahead of the guarded run, so no lambda is turned into a std::function while allocations
    // are counted.
    const std::function<int()> voices = [] { return 4; };
    const std::function<vantorel::ClickAuditPatch()> patch = [] { return vantorel::ClickAuditPatch {}; };

    // The log's lock is held for the whole run: a report that took it would never come back.
    std::future<int> audioSide;
    {
        // This scope must end before audioSide does. If the wait times out, ASSERT returns, the
        // lock is released first, and only then does the future's destructor wait for the task,
        // which can now get the lock and finish.
        const juce::ScopedLock heldByAnotherWriter (vantorel::diag::logState().lock);
        audioSide = std::async (std::launch::async,
                                [&]
                                {
                                    vantorel::test::AllocationGuard::resetViolations();
                                    const vantorel::test::AllocationGuard guard;
                                    std::int64_t now = 1000;
                                    int phase = 0;
                                    for (int window = 0; window < 4; ++window)
                                    {
                                        runDropoutWindow (monitor, now, 1);
                                        runClickWindow (audit, phase, voices, patch);
                                    }
                                    return vantorel::test::AllocationGuard::violations();
                                });
        ASSERT_EQ (audioSide.wait_for (std::chrono::seconds (20)), std::future_status::ready);
    }
    EXPECT_EQ (audioSide.get(), 0);
    EXPECT_EQ (reports.pending(), 8);

    // The writer thread writes them by itself.
    reports.startWriterIfLogging();
    // Polls for about five seconds at most (500 * 10 ms) and stops once the eight lines are there.
    for (int wait = 0; wait < 500 && eventLines().size() < 8; ++wait)
        juce::Thread::sleep (10);
    EXPECT_EQ (eventLines().size(), 8);
    EXPECT_EQ (reports.pending(), 0);
}

TEST (DiagnosticReports, AFullQueueDropsReportsInsteadOfWaiting)
{
    turnLoggingOn();
    vantorel::DiagnosticReportQueue reports;
    vantorel::CallbackMonitor monitor { reports };
    std::int64_t now = 1000;
    for (int window = 0; window < vantorel::DiagnosticReportQueue::capacity + 5; ++window)
        runDropoutWindow (monitor, now, 1);
    // One slot stays unused, so the queue takes capacity - 1 reports. Of the capacity + 5 pushed,
    // 6 are dropped, and those never reach the log.
    EXPECT_EQ (reports.pending(), vantorel::DiagnosticReportQueue::capacity - 1);
    EXPECT_EQ (reports.dropped(), 6);
    reports.writePending();
    EXPECT_EQ (eventLines().size(), vantorel::DiagnosticReportQueue::capacity - 1);
}
