#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/VoiceStretch.h"
#include "engine/wavetables/Wavetable.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/SimdLayer.h"

// The wavetable oscillator's plain-read path for one unison slot over a stretch: phase
// advance, table reads and the slot's share of the unison sums in one loop, for a slot whose
// frame position, mip level and gains hold still over the stretch. Reads give exactly what
// Wavetable::read gives; on processors with AVX2 two reads that share their work go through
// one wide register, lane for lane the same arithmetic.

namespace vantorel
{
// Where a read at a phase falls in a level's cycle: the first of the 12 taps and the kernel row.
struct CyclePoint
{
    int first; // j - 5
    int row;
};

VANTOREL_ALWAYS_INLINE CyclePoint cyclePoint (int size, float phase) noexcept
{
    const float x = (float)size * phase;
    int j = x >= 0.0f ? (int)x : 0;
    j = std::min (j, size - 1);

    const float fraction = x - (float)j;
    int row = fraction > 0.0f ? (int)(fraction * (float)interpolationKernelRows) : 0;
    row = std::min (row, interpolationKernelRows - 1);
    return {j - 5, row};
}

// The 12-tap sum, lane by lane and then pairwise: the same arithmetic as the bank's own reader,
// so a slot reads exactly what Wavetable::read returns.
VANTOREL_ALWAYS_INLINE float dotTwelve (const float* s, const float* k) noexcept
{
#if VANTOREL_SSE2_BUILD
    using simd::F4;
    F4 acc = F4::loadu (s) * F4::loadu (k);
    acc = acc + F4::loadu (s + 4) * F4::loadu (k + 4);
    acc = acc + F4::loadu (s + 8) * F4::loadu (k + 8);
    // (lane 0 + lane 1) + (lane 2 + lane 3)
    const F4 pairs = acc + simd::shuffle<1, 0, 3, 2> (acc, acc);
    return simd::addFirst (pairs, simd::moveHighToLow (pairs, pairs)).first();
#else
    float sum[4] = {};
    for (int t = 0; t < interpolationKernelTaps; t += 4)
        for (int lane = 0; lane < 4; ++lane)
            sum[lane] += s[t + lane] * k[t + lane];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
#endif
}

// Rows of the table that one slot reads over a stretch in which its frame position and mip
// level stay put. Left uninitialised on construction: the oscillator keeps an array of them on
// the stack for every render call and fills only the entries it uses.
struct PlainRead
{
    const float* below;     // level L, frame f
    const float* above;     // level L, frame f + 1 (read when amount > 0)
    const float* belowNext; // level L + 1 (read when blend > 0)
    const float* aboveNext;
    float amount; // frame crossfade
    float blend;  // level crossfade (0 below 0.001)
    int size, sizeNext;

    // One read at phase p, with the branches on amount and blend.
    float read (float p, const InterpolationKernel& kernel) const noexcept
    {
        auto at = cyclePoint (size, p);
        float v = dotTwelve (below + at.first, kernel[at.row]);
        if (amount != 0.0f)
            v = dotTwelve (above + at.first, kernel[at.row]) * amount + v * (1.0f - amount);
        if (blend == 0.0f)
            return v;

        // Neighbouring levels often share a size, and with it the tap position and kernel row.
        if (sizeNext != size)
            at = cyclePoint (sizeNext, p);
        float w = dotTwelve (belowNext + at.first, kernel[at.row]);
        if (amount != 0.0f)
            w = dotTwelve (aboveNext + at.first, kernel[at.row]) * amount + w * (1.0f - amount);
        return v + (w - v) * blend;
    }
};

// One slot over a stretch with no phase shift, no per-sample pitch, no sync, no rise hold and
// no start de-click: left[n] += gain x level[n] x value x gainLeft (and right alike).
struct PlainSlotRun
{
    const float* glide = nullptr; // the stretch's glide ratios
    bool steadyGlide = false;     // every glide ratio of the stretch is glide[0]
    const float* level = nullptr; // the stretch's levels
    float* left = nullptr;        // unison sums, added to (written when overwrite)
    float* right = nullptr;
    bool overwrite = false;       // the sums start at zero: 0 + each value is written
    int count = 0; // 1..maxVoiceStretch
    double phase = 0.0; // in: the slot's phase; out: after the stretch
    float increment = 0.0f;
    float gain = 1.0f, gainLeft = 1.0f, gainRight = 1.0f;
    float last = 0.0f, beforeLast = 0.0f; // out: the last two values read (beforeLast: count >= 2)
    bool sumsAlike = false; // out: one product was written to both sums, so they hold the same bits
    // The AVX2 reads where the processor has them (false: the plain loop, the reference). The
    // calls over several runs follow the first one's.
    bool wide = true;
};

void renderPlainSlot (PlainSlotRun& run, const PlainRead& read) noexcept;

// The phase chains of up to twelve slots of one stretch as renderPlainSlots runs them:
// phases[i][n] before each step of slot i, each run's phase left after the stretch (rows past
// count, up to the next multiple of four, may be written).
constexpr int maxSlotChains = 12;
void runSlotChains (PlainSlotRun* runs, int count, float (*phases)[maxVoiceStretch]) noexcept;

// The phase chains of up to twelve slots of one stretch whose increments follow a per-sample
// pitch factor: slot i steps by glide[n] x (pitch[i][n] x increment) (the run's increment the
// base; its glide and count those of runs[0]), each run's phase left after the stretch, phases as
// runSlotChains leaves them.
void runPitchedChains (PlainSlotRun* runs, const float* const* pitch, int count,
                       float (*phases)[maxVoiceStretch]) noexcept;

// Whether gain x level[n] x 0 is +0 or -0 for every sample of a stretch (every product finite).
bool zeroProducts (const float* level, float gain, int count, bool wide) noexcept;

// Slots over one stretch (one glide, count and steadiness), each as renderPlainSlot renders it,
// in order: with the wide reads their phase chains run together as runSlotChains runs them, up
// to twelve at once (chains of several oscillators' slots best go in one call).
void renderPlainSlots (PlainSlotRun* runs, const PlainRead* reads, int count) noexcept;

// A slot's reads over a stretch whose frame position moves, at one mip level and its blend with
// the next: per sample the two frames read and their crossfade, each read as PlainRead::read
// takes it (the frame crossfade as Wavetable::read's).
struct MovingRead
{
    const float* cycles = nullptr;        // level L, frame 0 (past its guard samples)
    const float* cyclesNext = nullptr;    // level L + 1 (read when blend > 0)
    int rowLength = 0, rowLengthNext = 0; // floats from one frame's cycle to the next
    int size = 0, sizeNext = 0;
    float blend = 0.0f;            // level crossfade (0 below 0.001)
    const int* below = nullptr;    // per sample: the frame read
    const int* above = nullptr;    // per sample: the frame it crossfades to
    const float* amount = nullptr; // per sample: the crossfade (0: below alone)
    bool wide = true;              // as PlainSlotRun's
};

// values[n] for the phases of a stretch of count samples (at most maxVoiceStretch).
void readMovingFrames (const MovingRead& read, const float* phases, int count, float* values) noexcept;

// Whether this processor has the wide (AVX2) reads.
bool wideSlotReadsAvailable() noexcept;
} // namespace vantorel
