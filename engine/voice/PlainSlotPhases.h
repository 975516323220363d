#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/PlainSlotReads.h"

#include <cmath>

#include "engine/core/SimdLayer.h"

// What the slot reads and the slot chains (PlainSlotChains.cpp) share: the serial phase chain of
// one slot over a stretch, the reference of both, and the kernels that run a stretch's slots
// side by side.

namespace vantorel::slotphases
{
// The slot's phases over the stretch: the one serial chain, kept apart from the reads. Under a
// steady glide every step is the same double, taken once.
VANTOREL_ALWAYS_INLINE void slotPhases (PlainSlotRun& s, float* __restrict phases) noexcept
{
    const float* __restrict glide = s.glide;
    const float inc = s.increment;
    double ph = s.phase;
    if (s.steadyGlide)
    {
        const double step = (double)(glide[0] * inc);
#pragma GCC unroll 4
        for (int n = 0; n < s.count; ++n)
        {
            phases[n] = (float)ph;
            double next = ph + step;
            if (next >= 1.0)
                next -= std::floor (next);
            ph = next;
        }
    }
    else
        for (int n = 0; n < s.count; ++n)
        {
            phases[n] = (float)ph;
            double next = ph + (double)(glide[n] * inc);
            if (next >= 1.0)
                next -= std::floor (next);
            ph = next;
        }
    s.phase = ph;
}

#if VANTOREL_WIDE_BUILD
constexpr int maxChainRegisters = 3;
constexpr int maxChainSlots = 4 * maxChainRegisters;
static_assert (maxChainSlots == maxSlotChains);

// The phase chains of up to twelve slots (used of them), in sample lanes where they allow,
// else side by side.
VANTOREL_WIDE void wideSlotChains (PlainSlotRun* runs, int used, float (*phases)[maxVoiceStretch]) noexcept;
// Whether run b adds into the sums run a adds into (slots of one oscillator).
bool sharesSums (const PlainSlotRun& a, const PlainSlotRun& b) noexcept;
// The unison sums of slots that share them, from their values, in slot order.
VANTOREL_WIDE void sumSharedSlots (const PlainSlotRun* runs, int slots, const float (*values)[maxVoiceStretch]) noexcept;
#endif
} // namespace vantorel::slotphases
