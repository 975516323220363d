#include "engine/voice/VoiceRandom.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#include "engine/core/AlwaysInline.h"
#include "engine/core/SimdLayer.h"

namespace vantorel
{
using namespace simd;

namespace
{
constexpr std::uint64_t multiplier = 0x5deece66dULL, increment = 11, low48 = 0xffffffffffffULL;

// The bipolar value of a draw's 32 bits, as nextBipolar makes it.
inline float bipolarOf (std::uint32_t bits) noexcept
{
    const float r = (float)bits * (1.0f / 4294967296.0f);
    return 2.0f * (r == 1.0f ? 0.99999988f : r) - 1.0f;
}

#if VANTOREL_WIDE_BUILD
// The multiplier and increment of eight steps at once, modulo 2^48.
struct EightSteps
{
    std::uint64_t a = 1, c = 0;
    constexpr EightSteps() noexcept
    {
        for (int k = 0; k < 8; ++k)
        {
            a = (a * multiplier) & low48;
            c = (c * multiplier + increment) & low48;
        }
    }
};
constexpr EightSteps eight;

// s x A + C modulo 2^48 in each 64-bit lane (s below 2^48): the low halves' full product plus
// the cross products shifted up, which is the product modulo 2^64.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE I8 stepLanes (I8 s, I8 aLow, I8 aHigh, I8 c, I8 mask) noexcept
{
    const I8 cross = add64 (multiplyLowHalves64 (shiftRightLogical64<32> (s), aLow), multiplyLowHalves64 (s, aHigh));
    return add64 (add64 (multiplyLowHalves64 (s, aLow), shiftLeft64<32> (cross)), c) & mask;
}

// Draws 1..n after s as bipolar values: eight chains side by side (r0 holds chains 0 1 4 5, r1
// chains 2 3 6 7, so that the states' bits 16..47 interleave into draw order), each eight steps
// at a time, then the rest one by one; returns the last drawn state. The floats take the
// conversion of the four-lane loop: hi x 65536 + lo is one rounding of the exact value.
VANTOREL_WIDE std::uint64_t fillBipolarWide (std::uint64_t s, float* out, int n) noexcept
{
    alignas (32) std::uint64_t chain[8];
    for (int j = 0; j < 8; ++j)
        chain[j] = s = (s * multiplier + increment) & low48;
    const I8 aLow = I8::splat64 ((std::int64_t)(eight.a & 0xffffffffULL));
    const I8 aHigh = I8::splat64 ((std::int64_t)(eight.a >> 32));
    const I8 c = I8::splat64 ((std::int64_t)eight.c), mask = I8::splat64 ((std::int64_t)low48);
    const I8 low = I8::splat (0xffff);
    const F8 scale = F8::splat (1.0f / 4294967296.0f), top = F8::splat (0.99999988f), one = F8::splat (1.0f);
    const F8 two = F8::splat (2.0f), shift = F8::splat (65536.0f);
    I8 r0 = I8::setr64 ((std::int64_t)chain[0], (std::int64_t)chain[1], (std::int64_t)chain[4], (std::int64_t)chain[5]);
    I8 r1 = I8::setr64 ((std::int64_t)chain[2], (std::int64_t)chain[3], (std::int64_t)chain[6], (std::int64_t)chain[7]);
    I8 drawnLast = r1;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const I8 u = simd::shuffle<0, 2, 0, 2> (shiftRightLogical64<16> (r0).asFloats(),
                                                shiftRightLogical64<16> (r1).asFloats())
                         .asInts();
        const F8 value = toFloats (simd::shiftRightLogical<16> (u)) * shift + toFloats (u & low);
        const F8 r = value * scale;
        (two * blend (r, top, r == one) - one).storeu (out + i);
        drawnLast = r1;
        r0 = stepLanes (r0, aLow, aHigh, c, mask);
        r1 = stepLanes (r1, aLow, aHigh, c, mask);
    }
    drawnLast.storeu (chain);
    s = chain[3]; // chain 7: the state of draw i
    for (; i < n; ++i)
    {
        s = (s * multiplier + increment) & low48;
        out[i] = bipolarOf ((std::uint32_t)(s >> 16));
    }
    return s;
}

const bool wideDraws = wideSimdAvailable();
#endif
} // namespace

void VoiceRandom::fillBipolar (float* out, int count) noexcept
{
    // Two interleaved chains, each taking two steps at once (the multiplier and increment of a
    // double step), so a draw does not wait on the one before it; then the floats four at a
    // time. The chains run modulo 2^64, whose low 48 bits are the generator's, and each draw
    // reads bits 16..47. hi x 65536 + lo is one rounding of the exact 32-bit value, as the
    // conversion is.
    constexpr std::uint64_t mask = 0xffffffffffffULL, a = 0x5deece66dULL, c = 11;
    constexpr std::uint64_t a2 = a * a, c2 = a * c + c;
    auto s = (std::uint64_t)seed;
    while (count > 0)
    {
        constexpr int batch = 128;
        const int n = std::min (count, batch);
#if VANTOREL_WIDE_BUILD
        if (wideDraws && n >= 16)
        {
            s = fillBipolarWide (s, out, n); // eight chains in lanes
            out += n;
            count -= n;
            continue;
        }
#endif
        std::uint32_t bits[batch];
        {
            std::uint64_t even = s * a + c, odd = even * a + c;
            int i = 0;
            for (; i + 2 <= n; i += 2)
            {
                bits[i] = (std::uint32_t)(even >> 16);
                bits[i + 1] = (std::uint32_t)(odd >> 16);
                s = odd;
                even = even * a2 + c2;
                odd = odd * a2 + c2;
            }
            if (i < n)
            {
                bits[i] = (std::uint32_t)(even >> 16);
                s = even;
            }
        }

        int j = 0;
#if VANTOREL_SSE2_BUILD
        const F4 scale = F4::splat (1.0f / 4294967296.0f), top = F4::splat (0.99999988f);
        const F4 one = F4::splat (1.0f), two = F4::splat (2.0f), shift = F4::splat (65536.0f);
        const I4 low = I4::splat (0xffff);
        for (; j + 4 <= n; j += 4)
        {
            const I4 u = I4::loadu (bits + j);
            const F4 value = toFloats (simd::shiftRightLogical<16> (u)) * shift + toFloats (u & low);
            F4 r = value * scale;
            const F4 atOne = r == one;
            r = (atOne & top) | andNot (atOne, r);
            (two * r - one).storeu (out + j);
        }
#endif
        for (; j < n; ++j)
            out[j] = bipolarOf (bits[j]);
        out += n;
        count -= n;
    }
    seed = (std::int64_t)(s & mask);
}

std::int64_t VoiceRandom::randomSeed()
{
    juce::Random seeded; // seeds itself from the time, its address and a process-wide counter
    return seeded.nextInt64();
}
} // namespace vantorel
