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
    const double load = ((double) (now - callbackStartTicks) / ticksPerSecond * 1000.0) / juce::jmax (budgetMs, 1.0e-9);

    worstLoad = juce::jmax (worstLoad, load);
    if (load > 1.0)
        ++overruns;

    if (lastStatisticsTicks != 0)
    {
        const double gapMs = (double) (now - lastStatisticsTicks) / ticksPerSecond * 1000.0;
        worstGapMs = juce::jmax (worstGapMs, gapMs);
        if (gapMs > 1.5 * budgetMs)
            ++lateArrivals;
    }

    lastStatisticsTicks = now;
    ++callbacks;
    monitorWindowSamples += numSamples;

    if (monitorWindowSamples < (int) (rate * 0.25))
        return;

    if (overruns > 0 || lateArrivals > 0)
    {
        auto data = std::make_unique<juce::DynamicObject>();
        data->setProperty ("callbacks", callbacks);
        data->setProperty ("overruns", overruns);
        data->setProperty ("lateArrivals", lateArrivals);
        data->setProperty ("worstLoad", juce::String (worstLoad, 3));
        data->setProperty ("worstGapMs", juce::String (worstGapMs, 2));
        data->setProperty ("budgetMs", juce::String (budgetMs, 2));
        data->setProperty ("blockSize", numSamples);
        data->setProperty ("voices", activeVoices);
        diag::logEvent ("dropouts", juce::var (data.release()));
    }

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
        const float jerk = std::abs (x - 2.0f * previousSample + sampleBeforePrevious);
        sampleBeforePrevious = previousSample;
        previousSample = x;

        const float a = std::abs (x);
        envelope = a > envelope ? a : envelope + (a - envelope) * 0.0002f;
        peak = juce::jmax (peak, a);
        sumOfSquares += (double) x * (double) x;
        ++sampleCount;

        for (int r = 0; r < worstCount; ++r)
            if (worst[r].afterCount < 5)
                worst[r].after[worst[r].afterCount++] = x;

        if (jerkFloor > 1.0e-7f && jerk > 0.001f)
        {
            const float ratio = jerk / jerkFloor;
            const float severity = jerk / juce::jmax (0.001f, envelope);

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
                    for (int k = 0; k < 5; ++k)
                        record.before[k] = recentSamples[(recentPosition + k) % 5];
                    record.sample = x;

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

    clicks = 0;
    peak = 0.0f;
    worstCount = 0;
    sumOfSquares = 0.0;
    auditWindowSamples = 0;
}

void ClickAudit::report (int numSamples, double sampleRate, int voices, const ClickAuditPatch& patch)
{
    const double rate = juce::jmax (sampleRate, 1.0);

    auto patchObject = std::make_unique<juce::DynamicObject>();
    const float u = patch.unisonVoices;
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
    for (int r = 0; r < worstCount; ++r)
    {
        const auto& record = worst[r];
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty ("atMs", juce::String ((double) record.atSample / rate * 1000.0, 1));
        item->setProperty ("severity", juce::String (record.severity, 3));
        item->setProperty ("ratio", juce::String (record.ratio, 1));
        item->setProperty ("jerk", juce::String (record.jerk, 5));
        item->setProperty ("floor", juce::String (record.floor, 6));
        item->setProperty ("voices", record.voices);

        juce::Array<juce::var> shape;
        for (float v : record.before)
            shape.add (juce::String (v, 5));
        shape.add (juce::String (record.sample, 5));
        for (int k = 0; k < record.afterCount; ++k)
            shape.add (juce::String (record.after[k], 5));
        item->setProperty ("shape", shape);
        worstList.add (juce::var (item.release()));
    }

    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("clicks", clicks);
    data->setProperty ("windowMs", (int) ((double) auditWindowSamples / rate * 1000.0));
    data->setProperty ("peak", juce::String (peak, 4));
    data->setProperty ("rms", juce::String ((float) std::sqrt (sumOfSquares / juce::jmax (auditWindowSamples, 1)), 4));
    data->setProperty ("clipping", peak >= 0.999f);
    data->setProperty ("voices", voices);
    data->setProperty ("blockSize", numSamples);
    data->setProperty ("sampleRate", sampleRate);
    data->setProperty ("patch", juce::var (patchObject.release()));
    data->setProperty ("worst", worstList);
    diag::logEvent ("clicks", juce::var (data.release()));
}
} // namespace vantorel
