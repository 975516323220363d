/*
 * Carries reports from the audio thread to the log without making the audio thread lock or format
 * text. push() stamps a report and copies it into a fixed set of slots indexed by a FIFO; the
 * writer thread polls, copies each report out, turns it into a JSON object and logs it with its
 * original time. The FIFO takes one writing and one reading thread, so pushes must come from a
 * single thread, and the destructor drains the rest only after stopping the writer.
 */
#include "processor/DiagnosticReports.h"

#include "platform/DiagnosticLog.h"
#include "platform/TimerSlack.h"

namespace vantorel
{
namespace
{
constexpr int writerPollMs = 20;

juce::var dropoutData (const DropoutReport& r)
{
    // The unique_ptr owns the object until release() passes it to the var, which counts references
    // from then on. Fractions are stored as strings to fix their number of decimals.
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("callbacks", r.callbacks);
    data->setProperty ("overruns", r.overruns);
    data->setProperty ("lateArrivals", r.lateArrivals);
    data->setProperty ("worstLoad", juce::String (r.worstLoad, 3));
    data->setProperty ("worstGapMs", juce::String (r.worstGapMs, 2));
    data->setProperty ("budgetMs", juce::String (r.budgetMs, 2));
    data->setProperty ("blockSize", r.blockSize);
    data->setProperty ("voices", r.voices);
    return juce::var (data.release());
}

juce::var clickData (const ClickReport& r)
{
    const double rate = juce::jmax (r.sampleRate, 1.0);
    const auto& patch = r.patch;

    auto patchObject = std::make_unique<juce::DynamicObject>();
    const float u = patch.unisonVoices;
    // Maps the 0 to 1 setting to 1 to 8 copies: 0.5 gives 1 + 4 = 5, and 1.0 would give 9 but for
    // the limit of 7 extra copies. Negative values give one copy.
    const int copies = 1 + (u < 0.0f ? 0 : juce::jmin (7, (int) (juce::jmin (u, 1.0f) * 8.0f)));
    patchObject->setProperty ("unisonCopies", copies);
    patchObject->setProperty ("unisonDetune", juce::String (patch.unisonDetune, 3));
    patchObject->setProperty ("unisonWidth", juce::String (patch.unisonWidth, 3));
    patchObject->setProperty ("mono", patch.mono);
    patchObject->setProperty ("legato", patch.legato);
    patchObject->setProperty ("retrigger", patch.retrigger);
    patchObject->setProperty ("filterEnv", juce::String (patch.filterAttack, 3) + "/" + juce::String (patch.filterDecay, 3)
                                               + "/" + juce::String (patch.filterSustain, 3) + "/"
                                               + juce::String (patch.filterRelease, 3));

    juce::Array<juce::var> worstList;
    // The limit matches the six records the click audit keeps, so a bad count can't index past
    // them.
    for (int w = 0; w < juce::jlimit (0, 6, r.worstCount); ++w)
    {
        const auto& record = r.worst[w];
        auto item = std::make_unique<juce::DynamicObject>();
        // Counted from the first audited sample, not from the start of the window: sample 96000 at
        // 48000 Hz is 2000.0 ms.
        item->setProperty ("atMs", juce::String ((double) record.atSample / rate * 1000.0, 1));
        item->setProperty ("severity", juce::String (record.severity, 3));
        item->setProperty ("ratio", juce::String (record.ratio, 1));
        item->setProperty ("jerk", juce::String (record.jerk, 5));
        item->setProperty ("floor", juce::String (record.floor, 6));
        item->setProperty ("voices", record.voices);

        // The waveform around the click in time order: the samples before it, the click sample,
        // then the followers collected so far. A click at the very end of a window has fewer than
        // five followers, so the list can be shorter.
        juce::Array<juce::var> shape;
        for (float v : record.before)
            shape.add (juce::String (v, 5));
        shape.add (juce::String (record.sample, 5));
        for (int k = 0; k < juce::jlimit (0, 5, record.afterCount); ++k)
            shape.add (juce::String (record.after[k], 5));
        item->setProperty ("shape", shape);
        worstList.add (juce::var (item.release()));
    }

    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("clicks", r.clicks);
    data->setProperty ("windowMs", r.windowMs);
    data->setProperty ("peak", juce::String (r.peak, 4));
    data->setProperty ("rms", juce::String (r.rms, 4));
    data->setProperty ("clipping", r.peak >= 0.999f);
    data->setProperty ("voices", r.voices);
    data->setProperty ("blockSize", r.blockSize);
    data->setProperty ("sampleRate", r.sampleRate);
    data->setProperty ("patch", juce::var (patchObject.release()));
    data->setProperty ("worst", worstList);
    return juce::var (data.release());
}

juce::var nonFiniteData (const NonFiniteReport& r)
{
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("replacedBlocks", (int) r.replacedBlocks);
    data->setProperty ("blockSize", r.blockSize);
    data->setProperty ("sampleRate", r.sampleRate);
    return juce::var (data.release());
}
} // namespace

const char* reportEvent (DiagnosticReport::Kind kind) noexcept
{
    switch (kind)
    {
        case DiagnosticReport::Kind::dropouts: return "dropouts";
        case DiagnosticReport::Kind::clicks: return "clicks";
        case DiagnosticReport::Kind::nonFinite: return "non-finite-output";
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new kind is not handled above.
    return "unknown";
}

juce::var reportData (const DiagnosticReport& report)
{
    switch (report.kind)
    {
        case DiagnosticReport::Kind::dropouts: return dropoutData (report.dropouts);
        case DiagnosticReport::Kind::clicks: return clickData (report.clicks);
        case DiagnosticReport::Kind::nonFinite: return nonFiniteData (report.nonFinite);
    }
    return {};
}

// Linux keeps at most 15 characters of a thread name and drops a longer one whole.
DiagnosticReportQueue::DiagnosticReportQueue() : juce::Thread ("Vantorel log") {}

DiagnosticReportQueue::~DiagnosticReportQueue()
{
    // Stopping also wakes the writer from its wait. Draining before it has stopped would put two
    // readers on the FIFO.
    stopThread (2000);
    // Picks up what is left when the writer never started or reports came in after its last pass.
    writePending();
}

bool DiagnosticReportQueue::push (DiagnosticReport& report) noexcept
{
    // Stamped here because the writer gets to the report later, and the log should show when it
    // was raised.
    report.timeMillis = juce::Time::currentTimeMillis();

    // The slot becomes visible to the reader when scope is destroyed, after the copy below is
    // complete.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        // A full queue drops the new report and counts it; the caller never waits for room.
        droppedReports.fetch_add (1, std::memory_order_relaxed);
        return false;
    }
    // One item fills only one of the two blocks; the second is used when the free space starts
    // again at the beginning of the slots.
    slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = report;
    return true;
}

void DiagnosticReportQueue::startWriterIfLogging()
{
    // Repeated calls are harmless, since a running writer is left alone and nothing starts while
    // the log is closed.
    if (diag::isLogging() && ! isThreadRunning())
        startThread (juce::Thread::Priority::background);
}

void DiagnosticReportQueue::writePending()
{
    while (fifo.getNumReady() > 0)
    {
        DiagnosticReport report;
        {
            // The inner scope gives the slot back as soon as the report is copied, so slow
            // formatting and file writing don't hold up space for push().
            const auto scope = fifo.read (1);
            if (scope.blockSize1 + scope.blockSize2 == 0)
                return;
            report = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }
        diag::logEventAt (report.timeMillis, reportEvent (report.kind), reportData (report));
    }
}

void DiagnosticReportQueue::run()
{
    // The audio thread may not signal a kernel object, so the writer polls; a report waits
    // 20 to 40 ms, and the wakes can share other timers' interrupts.
    platform::setThreadTimerSlack (std::chrono::milliseconds (writerPollMs));

    while (! threadShouldExit())
    {
        writePending();
        // Returns early when stopThread() notifies the thread, so shutdown needn't sit out the
        // interval.
        wait (writerPollMs);
    }
    // Catches reports pushed between the last pass and the request to exit.
    writePending();
}
} // namespace vantorel
