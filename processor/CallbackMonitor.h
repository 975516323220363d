#pragma once

#include "processor/DiagnosticReports.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>

// Audio-thread diagnostics that run only while the diagnostic log is on: the callback monitor
// times every block against its real-time budget and reports windows with overruns or late
// callbacks; the click audit finds large jumps in the output's second difference. Both hand their
// reports to a queue whose writer thread formats and writes them.

namespace vantorel
{
class CallbackMonitor
{
public:
    explicit CallbackMonitor (DiagnosticReportQueue& reportQueue) noexcept : reports (reportQueue) {}

    // At the start of a block: remembers its start time when the log is on.
    void markCallbackStart() noexcept;

    // After the block: updates the window and reports "dropouts" every quarter second of audio.
    void updateCallbackStatistics (int numSamples, double sampleRate, int activeVoices);

    // For tests: the same step with explicit tick values.
    void updateWithTicks (std::int64_t nowTicks, double ticksPerSecond, int numSamples, double sampleRate,
                          int activeVoices);
    void setCallbackStartTicks (std::int64_t ticks) noexcept { callbackStartTicks = ticks; }

    std::int64_t lastStatisticsTicks = 0;
    double worstLoad = 0.0;
    double worstGapMs = 0.0;
    int overruns = 0;
    int lateArrivals = 0;
    int callbacks = 0;
    int monitorWindowSamples = 0;
    std::int64_t callbackStartTicks = 0;

private:
    DiagnosticReportQueue& reports;
};

class ClickAudit
{
public:
    explicit ClickAudit (DiagnosticReportQueue& reportQueue) noexcept : reports (reportQueue) {}

    // Audits channel 0 of the main output; reports "clicks" every quarter second of audio.
    // activeVoices is asked only when a click is recorded or a report is due.
    void auditClicks (const juce::AudioBuffer<float>& mainOutput, int numSamples, double sampleRate,
                      const std::function<int()>& activeVoices, const std::function<ClickAuditPatch()>& patch);

    float previousSample = 0.0f;
    float sampleBeforePrevious = 0.0f;
    float jerkFloor = 0.0f;
    float envelope = 0.0f;
    int clicks = 0;
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    int auditWindowSamples = 0;
    std::int64_t sampleCount = 0;
    ClickRecord worst[6];
    int worstCount = 0;
    float recentSamples[5] {};
    int recentPosition = 0;

private:
    void report (int numSamples, double sampleRate, int activeVoices, const ClickAuditPatch& patch) noexcept;

    DiagnosticReportQueue& reports;
};
} // namespace vantorel
