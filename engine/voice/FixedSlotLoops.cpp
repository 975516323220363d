#include "engine/voice/FixedSlotLoops.h"

#include "engine/core/SimdLayer.h"

#include <algorithm>
#include <cmath>

// The fixed path's loops over a slot's samples, eight at a time where the processor has AVX2
// and the inputs ask for it; the plain loops are the reference and give the same bits.

namespace vantorel::fixedslots
{
namespace
{
#if VANTOREL_WIDE_BUILD
const bool wideKernels = wideSimdAvailable();
#endif

// A slot's values into the unison sums: left[n] += g x level[n] x value[n] x gl, and right with
// gr, each product in that order, so both forms give the same bits.
void addSlotSumsPlain (const float* level, const float* __restrict value, float g, float gl, float gr,
                       int count, float* left, float* right) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        left[n] += g * level[n] * value[n] * gl;
        right[n] += g * level[n] * value[n] * gr;
    }
}

#if VANTOREL_WIDE_BUILD
VANTOREL_WIDE void addSlotSumsWide (const float* level, const float* value, float g, float gl, float gr,
                                    int count, float* left, float* right) noexcept
{
    using simd::F8;
    const F8 gain = F8::splat (g), gainLeft = F8::splat (gl), gainRight = F8::splat (gr);
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        const F8 x = gain * F8::loadu (level + n) * F8::loadu (value + n);
        (F8::loadu (left + n) + x * gainLeft).storeu (left + n);
        (F8::loadu (right + n) + x * gainRight).storeu (right + n);
    }
    addSlotSumsPlain (level + n, value + n, g, gl, gr, count - n, left + n, right + n);
}
#endif


// A slot's frame position, clamped to the table.
float framePosAt (float position, float lastFrame, float offset) noexcept
{
    return std::clamp (lastFrame * position + lastFrame * offset, 0.0f, lastFrame);
}

// Whether a slot's frame position moves by a frame or less at each sample, from last (below 0:
// none yet) on. The wide form takes the same products and clamps, so both decide alike.
bool frameStepsPlain (const float* position, int count, float lastFrame, float offset, float last) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        const float framePos = framePosAt (position[n], lastFrame, offset);
        if (last >= 0.0f && std::abs (framePos - last) > 1.0f)
            return false;
        last = framePos;
    }
    return true;
}

// -1 where a morph amount from `from` on is above 0, else whether a position there differs
// from the first (1) or not (0).
int morphOrMovesPlain (const float* morph, const float* position, int from, int count) noexcept
{
    bool moves = false;
    for (int n = from; n < count; ++n)
    {
        if (morph[n] > 0.0f)
            return -1;
        moves = moves || position[n] != position[0];
    }
    return moves ? 1 : 0;
}

#if VANTOREL_WIDE_BUILD
VANTOREL_WIDE bool frameStepsWide (const float* position, int count, float lastFrame, float offset,
                                   float last) noexcept
{
    using simd::F8;
    if (count < 9)
        return frameStepsPlain (position, count, lastFrame, offset, last);
    if (!frameStepsPlain (position, 1, lastFrame, offset, last))
        return false;
    const F8 top = F8::splat (lastFrame), shift = F8::splat (lastFrame * offset), zero = F8::zero();
    const F8 one = F8::splat (1.0f), sign = F8::splat (-0.0f);
    // std::clamp as max then min, each a compare and a pick.
    const auto at = [&] (const float* p) VANTOREL_WIDE_LAMBDA
    {
        const F8 v = top * F8::loadu (p) + shift;
        const F8 m = simd::blend (v, zero, v < zero);
        return simd::blend (m, top, top < m);
    };
    F8 jumps = F8::zero();
    int n = 1;
    for (; n + 8 <= count; n += 8)
    {
        // Each sample against the one before it, both from the positions.
        const F8 before = at (position + n - 1), now = at (position + n);
        jumps |= (before >= zero) & (andNot (sign, now - before) > one);
    }
    if (simd::movemask (jumps) != 0)
        return false;
    return frameStepsPlain (position + n, count - n, lastFrame, offset,
                            framePosAt (position[n - 1], lastFrame, offset));
}

VANTOREL_WIDE int morphOrMovesWide (const float* morph, const float* position, int count) noexcept
{
    using simd::F8;
    const F8 zero = F8::zero(), first = F8::splat (position[0]);
    F8 morphs = F8::zero(), moves = F8::zero();
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        morphs |= F8::loadu (morph + n) > zero;
        moves |= F8::loadu (position + n) != first;
    }
    const int rest = morphOrMovesPlain (morph, position, n, count);
    if (simd::movemask (morphs) != 0 || rest < 0)
        return -1;
    return rest > 0 || simd::movemask (moves) != 0 ? 1 : 0;
}
#endif
} // namespace

// wide: the inputs' choice (OscillatorRenderInputs::wide); the plain loops are the reference.
void addSlotSums (const float* level, const float* value, float g, float gl, float gr, int count, float* left,
                  float* right, bool wide) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (wide && wideKernels)
    {
        addSlotSumsWide (level, value, g, gl, gr, count, left, right);
        return;
    }
#else
    (void)wide;
#endif
    addSlotSumsPlain (level, value, g, gl, gr, count, left, right);
}

bool frameSteps (const float* position, int count, float lastFrame, float offset, float last,
                 bool wide) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (wide && wideKernels)
        return frameStepsWide (position, count, lastFrame, offset, last);
#else
    (void)wide;
#endif
    return frameStepsPlain (position, count, lastFrame, offset, last);
}

int morphOrMoves (const float* morph, const float* position, int count, bool wide) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (wide && wideKernels)
        return morphOrMovesWide (morph, position, count);
#else
    (void)wide;
#endif
    return morphOrMovesPlain (morph, position, 0, count);
}
} // namespace vantorel::fixedslots
