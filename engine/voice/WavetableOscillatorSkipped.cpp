#include "engine/voice/WavetableOscillator.h"

#include "engine/voice/PlainSlotReads.h"

#include <cmath>

namespace vantorel
{
bool WavetableOscillator::runSkippedPhases (const OscillatorRenderInputs& in, int count) noexcept
{
    if (!in.skipped || count < 1 || count > maxFixedStretch || in.recordSync != nullptr || in.applySync != nullptr ||
        !slotsRunFree())
        return false;

    // What the fixed path leaves besides the phases: no kept reads, no moving frames, a silent
    // mono sum.
    fixedFramesMove = false;
    keptKey.valid = false;
    previousOutput = 0.0f;

    const float* __restrict glide = in.glide;
    if (in.pitchFactor == nullptr)
    {
        float before[maxFixedStretch];
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            runSlotPhases (phase[k], glide, slotState[k].increment, in.steadyGlide, count, before);
        }
        return true;
    }

    // Every step at its sample's increment, the last one kept.
    const float* __restrict pitch = in.pitchFactor;
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        const float base = slotState[k].baseIncrement;
        double ph = phase[k];
        float increment = slotState[k].increment;
        for (int n = 0; n < count; ++n)
        {
            increment = pitch[n] * base;
            double next = ph + (double)(glide[n] * increment);
            if (next >= 1.0)
                next -= std::floor (next);
            ph = next;
        }
        phase[k] = ph;
        slotState[k].increment = increment;
    }
    return true;
}
} // namespace vantorel
