/*
 * Turns a job's sources into pre-filtered, panned and gained samples with their peaks, and adds
 * them to the sums they feed. sourceChannels first classifies the job. Alike channels with one
 * direct sum go through gainAlikeSources for the whole eights, and gainSourcesFrom carries on from
 * the index it returns; other jobs go through gainSources, followed by addSums when the gained
 * samples went into rows. Filter states and peaks live in the sources and pass from one step to
 * the next, so the steps must run in sample order. Additions and multiplications keep a fixed
 * order throughout, because float rounding depends on it.
 */
#include "engine/voice/SteadySourceRoutesKernels.h"

#if VANTOREL_WIDE_BUILD
#include "engine/core/SameBits.h"
#include "engine/voice/TransposeEight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// One job at a time: the sources' gained samples and the sums they feed.

namespace vantorel::steadyRoutes
{
namespace
{
// Whether a source's channels are the same bits over the stretch, inputs and pre-filter states
// (compared as integers: -0 is not +0 and NaNs differ by their payloads), so that its channels'
// pre-filters give the same bits.
VANTOREL_WIDE bool channelsAlike (const SteadyRouteSource& s, int length) noexcept
{
    // The alike flag and equal pointers speak for the inputs alone, so the states are compared
    // first: equal inputs on different states would still give different outputs.
    if (!sameBits (s.state[0], s.state[1]))
        return false;
    const float* left = s.in[0];
    const float* right = s.in[1];
    if (s.alike || left == right)
        return true;
    // The XOR is zero in exactly those lanes whose left and right samples have the same bits.
    const auto differs = [=] (Index n) VANTOREL_NOEXCEPT_WITH (VANTOREL_WIDE)
    { return I8::loadu (left + n) ^ I8::loadu (right + n); };
    // Two accumulators let the two halves of a 32-sample step collect differences without waiting
    // on each other; they are merged before the test.
    I8 differ = I8::zero(), differMore = I8::zero();
    const auto samples = (Index)length;
    Index n = 0;
    // There is no early exit: differences are gathered over the stretch and tested once. A length
    // of 45 takes one step of 32, one of 8, and leaves 5 samples to the memcmp.
    for (; n + 32 <= samples; n += 32)
    {
        differ = differ | (differs (n) | differs (n + 8));
        differMore = differMore | (differs (n + 16) | differs (n + 24));
    }
    for (; n + 8 <= samples; n += 8)
        differ = differ | differs (n);
    differ = differ | differMore;
    // Given the same value twice, the test holds when no bit of differ is set, that is, when no
    // compared pair differed.
    if (!noCommonBits (differ, differ))
        return false;
    // memcmp compares bytes, so the last samples follow the same rule as the eights: -0 and +0
    // count as different.
    return n == samples || std::memcmp (left + n, right + n, (samples - n) * sizeof (float)) == 0;
}

// The samples after the whole eights, one by one in the same order as gainSources' eights:
// from n on, the pre-filter states in ss (lane by chain).
template <int Count, bool Direct>
VANTOREL_WIDE void gainTail (SteadyRouteSource* s, float (*gained)[2][maxVoiceStretch],
                             const SteadyRouteSum* direct, const bool* filtered, float* ss, Index n,
                             Index length) noexcept
{
    constexpr auto count = (Index)Count;
    for (; n < length; ++n)
    {
        // Holds one sample of each source and channel, so that the direct sum can add them in
        // source order once they have all been worked out.
        float g[maxSteadyRouteSources][2];
        for (Index j = 0; j < count; ++j)
        {
            for (Index c = 0; c < 2; ++c)
            {
                float y = s[j].in[c][n];
                if (filtered[j])
                {
                    const float l = y;
                    // A reference into ss: the state advances in the caller's array, from which
                    // gainSources writes it back after the tail.
                    float& v = ss[2 * j + c];
                    // The state moves before the blend reads it. With l = 1, v = 0, coefficient
                    // 0.25 and mix 0.5, v becomes 0.25 and y = 1 + (0.25 - 1) x 0.5 = 0.625.
                    v += (l - v) * s[j].coefficient;
                    y = l + (v - l) * s[j].mix;
                }
                // Pan first, then gain, as in the eights; multiplying the two gains together
                // beforehand could round differently.
                g[j][c] = y * s[j].pan[c] * s[j].gain[c];
                if constexpr (!Direct)
                    gained[j][c][n] = g[j][c];
            }
            // std::max returns its first argument when the comparison fails, as it does with a
            // NaN, so the peak must stay the first argument.
            s[j].peak = std::max (s[j].peak, std::abs (g[j][0])); // NaN: keeps the peak
            s[j].peak = std::max (s[j].peak, std::abs (g[j][1]));
        }
        if constexpr (Direct)
            for (Index c = 0; c < 2; ++c)
            {
                // The sum is read here even when it is flagged zero, so a flagged buffer must
                // really hold zeros in the samples after the whole eights.
                float acc = direct->out[c][n];
                for (Index j = 0; j < count; ++j)
                    acc += g[j][c] * direct->scale[j];
                direct->out[c][n] = acc;
            }
    }
}

// out[n] = (start[n] + g[0][n] x v[0]) + g[1][n] x v[1] ..., start 0 or out itself.
template <int Terms>
VANTOREL_WIDE void addTerms (float* out, bool zero, const float* const* g, const float* v,
                             int length) noexcept
{
    constexpr auto terms = (Index)Terms;
    const auto samples = (Index)length;
    F8 scale[maxSteadyRouteSources];
    for (Index t = 0; t < terms; ++t)
        scale[t] = F8::splat (v[t]);
    Index n = 0;
    for (; n + 8 <= samples; n += 8)
    {
        // For a sum flagged zero the eights overwrite the buffer without reading it; the leftover
        // samples below do read it.
        F8 acc = zero ? F8::zero() : F8::loadu (out + n);
        // The rows are loaded as aligned, unlike out, so each g[t] must start on a 32-byte
        // boundary. The terms are added one by one in source order to keep the rounding.
        for (Index t = 0; t < terms; ++t)
            acc += F8::load (g[t] + n) * scale[t];
        acc.storeu (out + n);
    }
    for (; n < samples; ++n)
    {
        float acc = out[n];
        for (Index t = 0; t < terms; ++t)
            acc += g[t][n] * v[t];
        out[n] = acc;
    }
}

// Any repeats: one pass per addition (a sum that holds zeros is read like any other).
VANTOREL_WIDE void addRepeatedTerms (float* out, const float* const* g, const float* v, const int* repeats,
                                     int terms, int length) noexcept
{
    const auto samples = (Index)length;
    // A source's repeats are finished before the next source starts, so each sample sees its
    // additions in source order. A repeat of 2 adds the product twice, rounding each time, rather
    // than adding a doubled scale once.
    for (Index t = 0; t < (Index)terms; ++t)
        for (int repeat = 0; repeat < repeats[t]; ++repeat)
        {
            const F8 scale = F8::splat (v[t]);
            Index n = 0;
            for (; n + 8 <= samples; n += 8)
                (F8::loadu (out + n) + F8::load (g[t] + n) * scale).storeu (out + n);
            for (; n < samples; ++n)
                out[n] += g[t][n] * v[t];
        }
}
} // namespace

// How alike the channels of the sources are over the stretch.
VANTOREL_WIDE JobChannels sourceChannels (const SteadyRouteSource* sources, int count, int length) noexcept
{
    // Stays true until a pan or gain pair differs; a count of 0 would therefore return twinJob.
    bool twin = true;
    for (int j = 0; j < count; ++j)
    {
        const auto& s = sources[j];
        // One source with unlike channels makes the whole job stereo, since the alike kernels run
        // one chain for each source.
        if (!channelsAlike (s, length))
            return stereoJob;
        // Gains are compared by bits as well, so a pair of +0 and -0 makes the job mono rather
        // than twin.
        twin = twin && sameBits (s.pan[0], s.pan[1]) && sameBits (s.gain[0], s.gain[1]);
    }
    return twin ? twinJob : monoJob;
}

// The gained samples of the sources (pre-filter, pan gain, mix gain) into rows of their own and
// their peaks. Source j's channels are chains 2j and 2j + 1 of the pre-filter's lanes; a source
// without the pre-filter runs in its lanes with zero coefficients and its results are not used.
// Direct: there is one sum and every source adds to it once; the gained samples go into it
// from the registers, in the sources' order, and gained is not written.
// Kept out of line: each variant gets its own register allocation.
template <int Count, FilteredSources Filtered, bool Direct>
__attribute__ ((noinline)) VANTOREL_WIDE void gainSources (SteadyRouteSource* s,
                                                           float (*gained)[2][maxVoiceStretch],
                                                           const SteadyRouteSum* direct, int length) noexcept
{
    constexpr auto count = (Index)Count;
    // Three sources fill lanes 0 to 5, source 2's right channel being lane 5. Lanes without a
    // filtered chain keep zero coefficient, mix and state.
    alignas (32) float as[8]{}, qs[8]{}, ss[8]{};
    bool filtered[maxSteadyRouteSources]{};
    for (Index j = 0; j < count; ++j)
    {
        filtered[j] = s[j].filtered;
        if (filtered[j])
            for (Index c = 0; c < 2; ++c)
            {
                as[2 * j + c] = s[j].coefficient;
                qs[2 * j + c] = s[j].mix;
                ss[2 * j + c] = s[j].state[c];
            }
    }
    const F8 a = F8::load (as), q = F8::load (qs);
    F8 state = F8::load (ss);
    // Local copies: the sums' stores cannot change them, so they stay in registers.
    F8 peak[maxSteadyRouteSources], pan[maxSteadyRouteSources][2], gain[maxSteadyRouteSources][2];
    F8 scale[maxSteadyRouteSources];
    const float* in[maxSteadyRouteSources][2];
    for (Index j = 0; j < count; ++j)
    {
        for (Index c = 0; c < 2; ++c)
        {
            in[j][c] = s[j].in[c];
            pan[j][c] = F8::splat (s[j].pan[c]);
            gain[j][c] = F8::splat (s[j].gain[c]);
        }
        // Each lane starts from the peak so far, so the final maximum covers earlier stretches
        // too.
        peak[j] = F8::splat (s[j].peak);
        scale[j] = F8::splat (Direct ? direct->scale[j] : 0.0f);
    }
    float* out[2] = {Direct ? direct->out[0] : nullptr, Direct ? direct->out[1] : nullptr};
    const bool zero = Direct && direct->zero;

    const auto samples = (Index)length;
    Index n = 0;
    for (; n + 8 <= samples; n += 8)
    {
        F8 x[maxSteadyRouteSources][2];
        if constexpr (Filtered != noneFiltered)
        {
            // Here a row is one chain's eight consecutive samples; rows past the last source are
            // zeros.
            F8 r[8];
            for (Index j = 0; j < 4; ++j)
                for (Index c = 0; c < 2; ++c)
                    r[2 * j + c] = j < count ? F8::loadu (in[j][c] + n) : F8::zero();
            // After this a row is one moment in time across the eight chains, which lets a
            // recursion that needs its previous result advance all chains at once.
            transposeEight (r);
            // The rows must be stepped in order, because each step starts from the state the one
            // before it left.
            for (auto& row : r)
                row = preFilterStep (Filtered, row, state, a, q);
            // Back to one row per chain, the layout the gains and sums work on.
            transposeEight (r);
            // With some sources unfiltered, those are loaded again from their input. Running them
            // through the blend with a mix of 0 would not keep every value: by gainTail's formula
            // an infinite input would turn into a NaN.
            for (Index j = 0; j < count; ++j)
                for (Index c = 0; c < 2; ++c)
                    x[j][c] = Filtered != someFiltered || filtered[j] ? r[2 * j + c] : F8::loadu (in[j][c] + n);
        }
        else
        {
            for (Index j = 0; j < count; ++j)
                for (Index c = 0; c < 2; ++c)
                    x[j][c] = F8::loadu (in[j][c] + n);
        }

        for (Index j = 0; j < count; ++j)
            for (Index c = 0; c < 2; ++c)
            {
                const F8 g = x[j][c] * pan[j][c] * gain[j][c];
                peak[j] = peakWith (g, peak[j]);
                // In the direct case x is reused for the gained samples, which the sum below picks
                // up.
                if constexpr (Direct)
                    x[j][c] = g;
                else
                    g.store (gained[j][c] + n);
            }

        if constexpr (Direct)
            for (Index c = 0; c < 2; ++c)
            {
                // Each sum is loaded and stored once per eight samples, with the sources added in
                // between in their order.
                F8 acc = zero ? F8::zero() : F8::loadu (out[c] + n);
                for (Index j = 0; j < count; ++j)
                    acc += x[j][c] * scale[j];
                acc.storeu (out[c] + n);
            }
    }

    // States and peaks must leave the registers before gainTail, which continues from ss and from
    // the sources' peaks.
    state.store (ss);
    for (Index j = 0; j < count; ++j)
        s[j].peak = maxOfLanes (s[j].peak, peak[j]);

    gainTail<Count, Direct> (s, gained, direct, filtered, ss, n, samples);

    // An unfiltered source keeps its own state; its lanes in ss started at zero and do not stand
    // for it.
    for (Index j = 0; j < count; ++j)
        if (filtered[j])
            for (Index c = 0; c < 2; ++c)
                s[j].state[c] = ss[2 * j + c];
}

// gainSources<Count, Filtered, true> of a direct job's samples from n on.
template <int Count, FilteredSources Filtered>
VANTOREL_WIDE void gainSourcesFrom (SteadyRouteSource* sources, const SteadyRouteSum& direct, int n,
                                    int length) noexcept
{
    // Works on copies with shifted pointers, so the caller's sources still point at the start of
    // the stretch. Their states and peaks must already be those reached at sample n.
    SteadyRouteSource rest[maxSteadyRouteSources];
    for (int j = 0; j < Count; ++j)
    {
        rest[j] = sources[j];
        rest[j].in[0] += n;
        rest[j].in[1] += n;
    }
    // The zero flag is carried over, which holds because the samples from n on have not been
    // written yet.
    SteadyRouteSum sum = direct;
    sum.out[0] += n;
    sum.out[1] += n;
    gainSources<Count, Filtered, true> (rest, nullptr, &sum, length - n);
    // Only the results go back; copying whole records would also move the caller's input pointers.
    for (int j = 0; j < Count; ++j)
    {
        sources[j].peak = rest[j].peak;
        sources[j].state[0] = rest[j].state[0];
        sources[j].state[1] = rest[j].state[1];
    }
}

// gainSources<Count, Filtered, true> over the whole eights for sources whose channels are
// alike (JobChannels): each source's one chain in a lane of a four-lane register, eight
// samples a step; twin: one gained row and share per source for both channels. Returns where
// the whole eights end; the states and peaks so far are in the sources.
template <int Count, FilteredSources Filtered, JobChannels Channels>
__attribute__ ((noinline)) VANTOREL_WIDE int
gainAlikeSources (SteadyRouteSource* s, const SteadyRouteSum* direct, int length) noexcept
{
    // One chain stands for both channels of a source, so the channels have to be alike, and no
    // source may skip the filter because there is no unfiltered path here.
    static_assert ((Filtered == allFiltered || Filtered == allFilteredFully) && Channels != stereoJob);
    constexpr auto count = (Index)Count;
    alignas (16) float as[4]{}, qs[4]{}, ss[4]{};
    for (Index j = 0; j < count; ++j)
    {
        as[j] = s[j].coefficient;
        qs[j] = s[j].mix;
        // The left state serves both channels; sourceChannels has found the right one to have the
        // same bits.
        ss[j] = s[j].state[0];
    }
    const F4 a = F4::load (as), q = F4::load (qs);
    F4 state = F4::load (ss);
    F8 peak[maxSteadyRouteSources], pan[maxSteadyRouteSources][2], gain[maxSteadyRouteSources][2];
    F8 scale[maxSteadyRouteSources];
    const float* in[maxSteadyRouteSources];
    for (Index j = 0; j < count; ++j)
    {
        in[j] = s[j].in[0];
        for (Index c = 0; c < 2; ++c)
        {
            pan[j][c] = F8::splat (s[j].pan[c]);
            gain[j][c] = F8::splat (s[j].gain[c]);
        }
        peak[j] = F8::splat (s[j].peak);
        scale[j] = F8::splat (direct->scale[j]);
    }
    float* out[2] = {direct->out[0], direct->out[1]};
    const bool zero = direct->zero;

    const auto samples = (Index)length;
    Index n = 0;
    for (; n + 8 <= samples; n += 8)
    {
        F8 r[4];
        for (Index j = 0; j < 4; ++j)
            r[j] = j < count ? F8::loadu (in[j] + n) : F8::zero();
        // Replaces the input rows with the filtered ones, carrying the state across the eight
        // samples.
        stepFourChains<Filtered> (r, state, a, q);

        if constexpr (Channels == twinJob)
        {
            // For twins the left pan and gain stand for both channels. When the sums start from
            // zero both sides come out the same, so one accumulator is kept and stored twice.
            F8 acc = zero ? F8::zero() : F8::loadu (out[0] + n);
            F8 accRight = zero ? acc : F8::loadu (out[1] + n);
            for (Index j = 0; j < count; ++j)
            {
                const F8 g = r[j] * pan[j][0] * gain[j][0];
                peak[j] = peakWith (g, peak[j]);
                const F8 share = g * scale[j];
                acc += share;
                if (!zero)
                    accRight += share;
            }
            acc.storeu (out[0] + n);
            (zero ? acc : accRight).storeu (out[1] + n);
        }
        else
            for (Index c = 0; c < 2; ++c)
            {
                F8 acc = zero ? F8::zero() : F8::loadu (out[c] + n);
                for (Index j = 0; j < count; ++j)
                {
                    // Mono channels share the filtered row but not the gains, so the gain step
                    // runs once per channel and the peak takes in both.
                    const F8 g = r[j] * pan[j][c] * gain[j][c];
                    peak[j] = peakWith (g, peak[j]);
                    acc += g * scale[j];
                }
                acc.storeu (out[c] + n);
            }
    }

    state.store (ss);
    for (Index j = 0; j < count; ++j)
    {
        // Both states get the one chain's value: gainSourcesFrom runs two chains per source again,
        // and the states stay equal for the next stretch's comparison.
        s[j].state[0] = s[j].state[1] = ss[j];
        s[j].peak = maxOfLanes (s[j].peak, peak[j]);
    }
    // A length of 45 returns 40 and leaves 5 samples; a length below 8 returns 0 and leaves them
    // all to the caller.
    return (int)n;
}

// Each sum gets the gained samples of the sources routed to it, as routeWide adds them.
template <int Count>
VANTOREL_WIDE void addSums (const float (*gained)[2][maxVoiceStretch], const SteadyRouteSum* sums,
                            int sumCount, int length) noexcept
{
    for (int k = 0; k < sumCount; ++k)
    {
        const auto& sum = sums[k];
        for (int c = 0; c < 2; ++c)
        {
            const float* g[maxSteadyRouteSources];
            float v[maxSteadyRouteSources];
            int repeats[maxSteadyRouteSources];
            // Sources with no repeats are dropped and the rest packed in order. Repeats of {1, 0,
            // 2} give two terms, from sources 0 and 2, and clear once.
            int terms = 0;
            bool once = true;
            for (int j = 0; j < Count; ++j)
                if (sum.repeats[j] > 0)
                {
                    g[terms] = gained[j][c];
                    v[terms] = sum.scale[j];
                    repeats[terms++] = sum.repeats[j];
                    once = once && sum.repeats[j] == 1;
                }
            // With no terms, once is still true and no branch matches, so the sum is left
            // untouched, even one flagged zero.
            if (!once)
                addRepeatedTerms (sum.out[c], g, v, repeats, terms, length);
            else if (terms == 1)
                addTerms<1> (sum.out[c], sum.zero, g, v, length);
            else if (terms == 2)
                addTerms<2> (sum.out[c], sum.zero, g, v, length);
            else if (terms == 3)
                addTerms<3> (sum.out[c], sum.zero, g, v, length);
        }
    }
}

// The templates are defined in this source file, so callers elsewhere link against these explicit
// instantiations. A new combination of arguments used outside needs its own entry here.
#define VANTOREL_STEADY_ROUTES_GAINS(Count)                                                                  \
    template void gainSources<Count, noneFiltered, false> (                                                  \
        SteadyRouteSource*, float (*)[2][maxVoiceStretch], const SteadyRouteSum*, int) noexcept;             \
    template void gainSources<Count, someFiltered, false> (                                                  \
        SteadyRouteSource*, float (*)[2][maxVoiceStretch], const SteadyRouteSum*, int) noexcept;             \
    template void gainSources<Count, allFiltered, false> (SteadyRouteSource*, float (*)[2][maxVoiceStretch], \
                                                          const SteadyRouteSum*, int) noexcept;              \
    template void gainSources<Count, allFilteredFully, false> (                                              \
        SteadyRouteSource*, float (*)[2][maxVoiceStretch], const SteadyRouteSum*, int) noexcept;             \
    template void gainSources<Count, noneFiltered, true> (SteadyRouteSource*, float (*)[2][maxVoiceStretch], \
                                                          const SteadyRouteSum*, int) noexcept;              \
    template void gainSources<Count, someFiltered, true> (SteadyRouteSource*, float (*)[2][maxVoiceStretch], \
                                                          const SteadyRouteSum*, int) noexcept;              \
    template void gainSources<Count, allFiltered, true> (SteadyRouteSource*, float (*)[2][maxVoiceStretch],  \
                                                         const SteadyRouteSum*, int) noexcept;               \
    template void gainSources<Count, allFilteredFully, true> (                                               \
        SteadyRouteSource*, float (*)[2][maxVoiceStretch], const SteadyRouteSum*, int) noexcept;             \
    template void gainSourcesFrom<Count, allFiltered> (SteadyRouteSource*, const SteadyRouteSum&, int,       \
                                                       int) noexcept;                                        \
    template void gainSourcesFrom<Count, allFilteredFully> (SteadyRouteSource*, const SteadyRouteSum&, int,  \
                                                            int) noexcept;                                   \
    template int gainAlikeSources<Count, allFiltered, monoJob> (SteadyRouteSource*, const SteadyRouteSum*,   \
                                                                int) noexcept;                               \
    template int gainAlikeSources<Count, allFiltered, twinJob> (SteadyRouteSource*, const SteadyRouteSum*,   \
                                                                int) noexcept;                               \
    template int gainAlikeSources<Count, allFilteredFully, monoJob> (SteadyRouteSource*,                     \
                                                                     const SteadyRouteSum*, int) noexcept;   \
    template int gainAlikeSources<Count, allFilteredFully, twinJob> (SteadyRouteSource*,                     \
                                                                     const SteadyRouteSum*, int) noexcept;   \
    template void addSums<Count> (const float (*)[2][maxVoiceStretch], const SteadyRouteSum*, int,           \
                                  int) noexcept;

// One line per source count. Raising maxSteadyRouteSources takes more than another line: addSums
// stops at three terms, and the chain registers hold four sources at most.
VANTOREL_STEADY_ROUTES_GAINS (1)
VANTOREL_STEADY_ROUTES_GAINS (2)
VANTOREL_STEADY_ROUTES_GAINS (3)
} // namespace vantorel::steadyRoutes
#endif
