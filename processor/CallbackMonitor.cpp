/*
 * Measures audio blocks and their output while the log is open, and pushes a report when a window
 * of about a quarter second had trouble. The monitor needs markCallbackStart() before the block's
 * work and updateCallbackStatistics() after it, as load is the time between the two. The click
 * audit reads the finished samples and carries its filter state from block to block. Window
 * counters restart after each window, whether or not a report was sent.
 */
#include "processor/CallbackMonitor.h"

#include "platform/DiagnosticLog.h"

#include <cmath>

namespace vantorel
{
void CallbackMonitor::markCallbackStart() noexcept
{
    if (diag::isLogging())
        callbackStartTicks = juce::Time::getHighResolutionTicks();
}

void CallbackMonitor::updateCallbackStatistics (int numSamples, double sampleRate, int activeVoices)
{
    // A zero start means no block start has been recorded, as when the log opens in the middle of
    // the first block.
    if (! diag::isLogging() || callbackStartTicks == 0)
        return;

    updateWithTicks (juce::Time::getHighResolutionTicks(), (double) juce::Time::getHighResolutionTicksPerSecond(),
                     numSamples, sampleRate, activeVoices);
}

void CallbackMonitor::updateWithTicks (std::int64_t now, double ticksPerSecond, int numSamples, double sampleRate,
                                       int activeVoices)
{
    const double rate = juce::jmax (sampleRate, 1.0);
    const double budgetMs = numSamples / rate * 1000.0;
    // Load is elapsed time divided by the time the block lasts. At 48000 Hz, 512 samples last
    // 10.67 ms, so 8 ms of work gives 0.75; above 1.0 the block missed its budget.
    const double load = ((double) (now - callbackStartTicks) / ticksPerSecond * 1000.0) / juce::jmax (budgetMs, 1.0e-9);

    worstLoad = juce::jmax (worstLoad, load);
    if (load > 1.0)
        ++overruns;

    if (lastStatisticsTicks != 0)
    {
        // The gap runs from the end of one block to the end of the next. With a 10.67 ms budget,
        // anything over 16 ms counts as late.
        const double gapMs = (double) (now - lastStatisticsTicks) / ticksPerSecond * 1000.0;
        worstGapMs = juce::jmax (worstGapMs, gapMs);
        if (gapMs > 1.5 * budgetMs)
            ++lateArrivals;
    }

    lastStatisticsTicks = now;
    ++callbacks;
    monitorWindowSamples += numSamples;

    // At 48000 Hz the limit is 12000 samples, so blocks of 512 close the window on the 24th, at
    // 12288.
    if (monitorWindowSamples < (int) (rate * 0.25))
        return;

    if (overruns > 0 || lateArrivals > 0)
    {
        DiagnosticReport report;
        report.kind = DiagnosticReport::Kind::dropouts;
        report.dropouts = { callbacks, overruns, lateArrivals, worstLoad, worstGapMs, budgetMs, numSamples, activeVoices };
        reports.push (report);
    }

    // lastStatisticsTicks is kept, so the gap across the window boundary is still measured.
    overruns = 0;
    lateArrivals = 0;
    worstLoad = 0.0;
    worstGapMs = 0.0;
    callbacks = 0;
    monitorWindowSamples = 0;
}

void ClickAudit::auditClicks (const juce::AudioBuffer<float>& mainOutput, int numSamples, double sampleRate,
                              const std::function<int()>& activeVoices,
                              const std::function<ClickAuditPatch()>& patch)
{
    if (! diag::isLogging() || mainOutput.getNumChannels() < 1)
        return;

    const float* samples = mainOutput.getReadPointer (0);
    const int n = juce::jmin (numSamples, mainOutput.getNumSamples());

    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        // The second difference is zero on a straight slope and large at a sudden step: 0, 0, 0.5
        // gives 0.5.
        const float jerk = std::abs (x - 2.0f * previousSample + sampleBeforePrevious);
        sampleBeforePrevious = previousSample;
        previousSample = x;

        const float a = std::abs (x);
        // Rises at once to a new peak, then closes 0.02 % of the distance to the current level per
        // sample, a time constant of about 5000 samples.
        envelope = a > envelope ? a : envelope + (a - envelope) * 0.0002f;
        peak = juce::jmax (peak, a);
        sumOfSquares += (double) x * (double) x;
        ++sampleCount;

        // Runs before detection, so a record made for this sample starts collecting its followers
        // with the next one.
        for (int r = 0; r < worstCount; ++r)
            if (worst[r].afterCount < 5)
                worst[r].after[worst[r].afterCount++] = x;

        // The floor must be above zero before dividing by it, and tiny jumps are ignored however
        // quiet the signal is.
        if (jerkFloor > 1.0e-7f && jerk > 0.001f)
        {
            const float ratio = jerk / jerkFloor;
            const float severity = jerk / juce::jmax (0.001f, envelope);

            // The jump must stand out from both the recent jerk and the signal level. A jerk of
            // 0.3 over a floor of 0.002 and an envelope of 0.5 gives ratio 150 and severity 0.6, a
            // click.
            if (ratio > 20.0f && severity > 0.25f)
            {
                ++clicks;

                if (worstCount < 6 || severity > worst[5].severity)
                {
                    ClickRecord record;
                    record.atSample = sampleCount;
                    record.ratio = ratio;
                    record.severity = severity;
                    record.jerk = jerk;
                    record.floor = jerkFloor;
                    record.voices = activeVoices != nullptr ? activeVoices() : 0;
                    // recentPosition is the oldest slot of the ring, so the copy runs oldest to
                    // newest; x itself is not in the ring yet.
                    for (int k = 0; k < 5; ++k)
                        record.before[k] = recentSamples[(recentPosition + k) % 5];
                    record.sample = x;

                    // Insertion keeps the list sorted by falling severity. Adding 0.7 to 0.9, 0.6,
                    // 0.4 shifts the last two down and uses slot 1; in a full list the least
                    // severe record is lost.
                    int position = juce::jmin (worstCount, 5);
                    while (position > 0 && severity > worst[position - 1].severity)
                    {
                        worst[position] = worst[position - 1];
                        --position;
                    }
                    worst[position] = record;
                    worstCount = juce::jmin (worstCount + 1, 6);
                }
            }
        }

        // Updated after the test, so a click is compared with the floor from before it.
        jerkFloor += (jerk - jerkFloor) * 0.001f;
        recentSamples[recentPosition] = x;
        recentPosition = (recentPosition + 1) % 5;
    }

    auditWindowSamples += numSamples;
    if (auditWindowSamples < (int) (sampleRate * 0.25))
        return;

    if (clicks > 0)
        report (numSamples, sampleRate, activeVoices != nullptr ? activeVoices() : 0,
                patch != nullptr ? patch() : ClickAuditPatch {});

    // The previous samples, envelope, floor and sample count carry on, so a click on the window
    // boundary can still be found.
    clicks = 0;
    peak = 0.0f;
    worstCount = 0;
    sumOfSquares = 0.0;
    auditWindowSamples = 0;
}

void ClickAudit::report (int numSamples, double sampleRate, int voices, const ClickAuditPatch& patch) noexcept
{
    const double rate = juce::jmax (sampleRate, 1.0);
    DiagnosticReport report;
    report.kind = DiagnosticReport::Kind::clicks;
    auto& r = report.clicks;
    r.clicks = clicks;
    r.windowMs = (int) ((double) auditWindowSamples / rate * 1000.0);
    r.peak = peak;
    // The lower limit of 1 avoids a division by zero when the window holds no samples.
    r.rms = (float) std::sqrt (sumOfSquares / juce::jmax (auditWindowSamples, 1));
    r.voices = voices;
    r.blockSize = numSamples;
    r.sampleRate = sampleRate;
    r.patch = patch;
    r.worstCount = worstCount;
    for (int w = 0; w < worstCount; ++w)
        r.worst[w] = worst[w];
    reports.push (report);
}
} // namespace vantorel
