/*
 * Feeds a callback monitor made-up tick counts and a click audit generated audio, then compares
 * their counters with the JSON lines that reach the log. Both count only while logging is on, so
 * the tests of counting turn it on first. Counts gather over a window of a quarter second of
 * samples; the block that completes it queues a report if there is something to tell, and clears
 * the counters. The report reaches the file only when the queue is told to write.
 */
#include "platform/DiagnosticLog.h"
#include "processor/CallbackMonitor.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The log's lines of one event, once the queue's reports are written.
juce::StringArray logEvents (vantorel::DiagnosticReportQueue& reports, const juce::String& event)
{
    // Without this the reports would still sit in the queue and the file read below would lack
    // them.
    reports.writePending();
    juce::StringArray lines, matching;
    lines.addLines (vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString());
    // The match is on text, so the quotes and the space after the colon must be as the log writes
    // them. The closing quote keeps out longer event names.
    for (auto& line : lines)
        if (line.contains ("\"event\": \"" + event + "\""))
            matching.add (line);
    return matching;
}

void turnLoggingOn()
{
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    vantorel::diag::initialise();
    ASSERT_TRUE (vantorel::diag::isLogging());
}

// The caller keeps the phase, so successive buffers join into one unbroken sine. Starting each at
// zero would put a jump at the seams, which the click audit could count. Neighbouring samples
// differ by at most about 0.003.
juce::AudioBuffer<float> quietSine (int numSamples, int& phase)
{
    juce::AudioBuffer<float> buffer (1, numSamples);
    for (int i = 0; i < numSamples; ++i, ++phase)
        buffer.setSample (0, i, 0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) phase / 48000.0f));
    return buffer;
}
} // namespace

// The log is not switched off here, so the test needs it to be off on entry. The counters staying
// at zero show that both classes return before doing any work.
TEST (CallbackMonitor, NothingRunsWhileTheLogIsOff)
{
    vantorel::DiagnosticReportQueue reports;
    vantorel::CallbackMonitor monitor { reports };
    vantorel::ClickAudit audit { reports };
    monitor.markCallbackStart();
    monitor.updateCallbackStatistics (512, 48000.0, 0);
    int phase = 0;
    audit.auditClicks (quietSine (512, phase), 512, 48000.0, nullptr, nullptr);
    EXPECT_EQ (monitor.callbackStartTicks, 0);
    EXPECT_EQ (monitor.callbacks, 0);
    EXPECT_EQ (audit.sampleCount, 0);
}

TEST (CallbackMonitor, OverrunsAndLateCallbacksAreReportedPerWindow)
{
    turnLoggingOn();
    vantorel::DiagnosticReportQueue reports;
    vantorel::CallbackMonitor monitor { reports };
    const double ticksPerSecond = 1.0e6; // microseconds
    const double budgetUs = 480.0 / 48000.0 * 1.0e6; // 10 ms, exact in ticks

    // Exactly on budget and exactly 1.5 budgets apart: neither an overrun nor a late arrival.
    std::int64_t now = 1000;
    // The callback runs from tick 1000 to 11000, exactly its budget of 10000, so an overrun needs
    // more than the whole budget.
    monitor.setCallbackStartTicks (now);
    now += (std::int64_t) budgetUs;
    monitor.updateWithTicks (now, ticksPerSecond, 480, 48000.0, 3);
    EXPECT_EQ (monitor.overruns, 0);
    EXPECT_EQ (monitor.lateArrivals, 0); // the first statistics run has no previous time

    // This one runs from 16000 to 26000. It ends 15000 ticks after the previous one, which is 1.5
    // budgets and still not late.
    monitor.setCallbackStartTicks (now + (std::int64_t) (budgetUs * 0.5));
    monitor.updateWithTicks (now + (std::int64_t) (budgetUs * 1.5), ticksPerSecond, 480, 48000.0, 3);
    EXPECT_EQ (monitor.lateArrivals, 0);
    now += (std::int64_t) (budgetUs * 1.5);

    // An overrun and a late arrival.
    monitor.setCallbackStartTicks (now + 10);
    // It starts at 26010 and ends at 56000, so its 29990 ticks overrun the budget. Lateness shows
    // in the distance between ends, here 30000 ticks or 3 budgets; the starts are only 10010
    // apart.
    now += (std::int64_t) (budgetUs * 3.0);
    monitor.updateWithTicks (now, ticksPerSecond, 480, 48000.0, 3);
    EXPECT_EQ (monitor.overruns, 1);
    EXPECT_EQ (monitor.lateArrivals, 1);

    // 12,000 samples, a quarter second, end the window at the 25th callback.
    for (int callback = 4; callback <= 25; ++callback)
    {
        monitor.setCallbackStartTicks (now);
        now += (std::int64_t) (budgetUs * 0.5);
        monitor.updateWithTicks (now, ticksPerSecond, 480, 48000.0, 3);
        // Half a budget of work and half a budget idle keep the ends 10000 ticks apart, so these
        // callbacks add neither an overrun nor a late arrival.
        now += (std::int64_t) (budgetUs * 0.5);
        // The 25th callback brings the total to 25 * 480 = 12000 samples and clears the count, so
        // the running number can be checked only up to 24.
        if (callback < 25)
        {
            EXPECT_EQ (monitor.callbacks, callback);
        }
    }
    EXPECT_EQ (monitor.callbacks, 0);
    EXPECT_EQ (monitor.monitorWindowSamples, 0);

    const auto events = logEvents (reports, "dropouts");
    ASSERT_EQ (events.size(), 1);
    const auto record = juce::JSON::parse (events[0]);
    const auto data = record["data"];
    EXPECT_EQ ((int) data["callbacks"], 25);
    EXPECT_EQ ((int) data["overruns"], 1);
    EXPECT_EQ ((int) data["lateArrivals"], 1);
    // The budget is logged as text with two decimals, so it is compared as a string.
    EXPECT_EQ (data["budgetMs"].toString(), "10.00");
    EXPECT_EQ ((int) data["blockSize"], 480);
    EXPECT_EQ ((int) data["voices"], 3);
    EXPECT_TRUE (events[0].startsWith ("{\"t\": "));

    // A quiet window writes nothing but still clears its counters.
    for (int callback = 0; callback < 25; ++callback)
    {
        monitor.setCallbackStartTicks (now);
        now += (std::int64_t) (budgetUs * 0.5);
        monitor.updateWithTicks (now, ticksPerSecond, 480, 48000.0, 3);
        now += (std::int64_t) (budgetUs * 0.5);
    }
    // The single line found is still the one from the first window.
    EXPECT_EQ (logEvents (reports, "dropouts").size(), 1);
}

TEST (ClickAudit, SilenceNeverClicks)
{
    turnLoggingOn();
    vantorel::DiagnosticReportQueue reports;
    vantorel::ClickAudit audit { reports };
    juce::AudioBuffer<float> silence (1, 512);
    silence.clear();
    audit.auditClicks (silence, 512, 48000.0, nullptr, nullptr);
    EXPECT_EQ (audit.clicks, 0);
    // The sample count proves that the audit did look at the block, so zero clicks does not just
    // mean that it was off.
    EXPECT_EQ (audit.sampleCount, 512);
}

TEST (ClickAudit, KeepsTheSixWorstClicksOfAWindowAndReportsThem)
{
    turnLoggingOn();
    vantorel::DiagnosticReportQueue reports;
    vantorel::ClickAudit audit { reports };
    int phase = 0;
    int voices = 7;
    vantorel::ClickAuditPatch patch;
    patch.unisonVoices = 0.5f;
    const auto activeVoices = [&voices] { return voices; };
    const auto patchOf = [&patch] { return patch; };

    // 23 blocks make 11776 samples, just short of the 12000 that end a window, so the clicks can
    // be inspected before they are reported and cleared.
    for (int block = 0; block < 23; ++block)
    {
        auto buffer = quietSine (512, phase);
        // The spikes rise from 0.15 in block 10 to 0.45 in block 16. Seven of them for six places
        // force the audit to drop one.
        if (block >= 10 && block < 17)
            buffer.setSample (0, 200, 0.1f + 0.05f * (float) (block - 9)); // seven spikes, each worse
        audit.auditClicks (buffer, 512, 48000.0, activeVoices, patchOf);
    }
    // Kept for comparison with the report, because the next block resets the counter. One spike
    // may count more than once, so only a lower bound is expected.
    const int clicks = audit.clicks;
    EXPECT_GE (clicks, 7);
    ASSERT_EQ (audit.worstCount, 6);
    for (int r = 1; r < 6; ++r)
        EXPECT_GE (audit.worst[r - 1].severity, audit.worst[r].severity);
    EXPECT_EQ (audit.worst[0].afterCount, 5);
    EXPECT_EQ (audit.worst[0].voices, 7);

    // The 24th block brings the window to 12288 samples, which at 48 per millisecond is the 256 ms
    // expected in the report.
    auto last = quietSine (512, phase);
    audit.auditClicks (last, 512, 48000.0, activeVoices, patchOf);
    EXPECT_EQ (audit.clicks, 0);
    EXPECT_EQ (audit.worstCount, 0);

    const auto events = logEvents (reports, "clicks");
    ASSERT_EQ (events.size(), 1);
    const auto data = juce::JSON::parse (events[0])["data"];
    EXPECT_EQ ((int) data["clicks"], clicks);
    EXPECT_EQ ((int) data["windowMs"], 256);
    EXPECT_FALSE ((bool) data["clipping"]);
    // The expected copies fit 1 + 7 * unisonVoices: 0 gives 1, 1 gives 8, and 0.5 gives 4.5, which
    // comes out as 5.
    EXPECT_EQ ((int) data["patch"]["unisonCopies"], 5);
    // The test sets only unisonVoices, so these four values come from the patch's defaults and
    // change with them.
    EXPECT_EQ (data["patch"]["filterEnv"].toString(), "0.020/0.300/0.500/0.300");
    ASSERT_EQ (data["worst"].size(), 6);
    EXPECT_EQ (data["worst"][0]["shape"].size(), 11);
}

TEST (ClickAudit, UnisonCopiesAndClippingInTheReport)
{
    turnLoggingOn();
    struct Case
    {
        float unison;
        int copies;
        float spike;
        bool clipping;
    };
    // The two spikes enclose the clipping limit: 0.998 must stay below it and 0.999 must reach it.
    for (auto c : { Case { 0.0f, 1, 0.998f, false }, Case { 1.0f, 8, 0.999f, true } })
    {
        vantorel::DiagnosticReportQueue reports;
        vantorel::ClickAudit audit { reports };
        vantorel::ClickAuditPatch patch;
        patch.unisonVoices = c.unison;
        int phase = 0;
        for (int block = 0; block < 24; ++block)
        {
            auto buffer = quietSine (512, phase);
            // The spike replaces the sample instead of adding to the sine, so the peak is exactly
            // the value in the table.
            if (block == 12)
                buffer.setSample (0, 100, c.spike);
            audit.auditClicks (buffer, 512, 48000.0, [] { return 0; }, [&patch] { return patch; });
        }
        const auto events = logEvents (reports, "clicks");
        ASSERT_FALSE (events.isEmpty());
        // The file may still hold the report of an earlier case, so the last line is the one to
        // read.
        const auto data = juce::JSON::parse (events[events.size() - 1])["data"];
        EXPECT_EQ ((int) data["patch"]["unisonCopies"], c.copies);
        EXPECT_EQ ((bool) data["clipping"], c.clipping);
    }
}
