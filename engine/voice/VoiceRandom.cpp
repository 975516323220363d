#include "engine/voice/VoiceRandom.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
using namespace simd;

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
        std::uint32_t bits[batch];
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
        {
            const float r = (float)bits[j] * (1.0f / 4294967296.0f);
            out[j] = 2.0f * (r == 1.0f ? 0.99999988f : r) - 1.0f;
        }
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
