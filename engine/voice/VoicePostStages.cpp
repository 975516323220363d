/*
 * Takes each oscillator's rendered stereo stretch through split, low-pass and pan, in place.
 * oscillatorPostStages resolves the settings, then either finishes the stretch sample by sample
 * and returns false, or leaves the audio untouched, fills a SteadyPost and returns true. Steady
 * entries are meant to go together through steadyPostStages, which filters several channels at
 * once in SIMD registers and writes the filter states back. That has to happen before the
 * oscillator's next stretch, which starts from those states. Both routes share the post entry of
 * the oscillator, with its filter state and cached pan gains, so their arithmetic has to stay in
 * step.
 */
#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/TransposeEight.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SimdLayer.h"

// The oscillators' post stages: pre-filters, pan, and the split stage.

namespace vantorel
{
using namespace simd;

using namespace voicestages;

namespace
{
// Split stage tables, bands 1..7.
constexpr float splitCrossovers[7] = {1.5f, 2.5f, 3.5f, 4.5f, 6.5f, 9.5f, 14.5f};
// Sweep rates in Hz, as each is divided by the sample rate and added to a phase once per sample:
// 0.31 takes about 3.2 seconds for one cycle.
constexpr float splitRates[7] = {0.31f, 0.47f, 0.23f, 0.61f, 0.37f, 0.53f, 0.29f};
// Fixed part of each band's delay in milliseconds, scaled by the split depth.
constexpr float splitBases[7] = {3.1f, 4.7f, 2.3f, 5.9f, 3.7f, 5.3f, 2.9f};
// Extra delay in milliseconds for one channel only: a positive value delays the left, a negative
// one the right.
constexpr float splitSkews[7] = {11.0f, -14.0f, 17.0f, -9.0f, 13.0f, -16.0f, 10.0f};
constexpr float splitPans[7] = {-0.8f, 0.9f, -1.0f, 0.7f, -0.6f, 1.0f, -0.9f};
// Must be a power of two, since positions wrap with a mask of length minus 1. At full depth the
// longest delay is 2.8 + 5.3 + 16 = 24.1 ms, about 1157 samples at 48 kHz, well inside the ring.
constexpr int splitRingLength = 4096;

// Reads between two stored samples by linear interpolation. With write 2 and delay 3.25, a wraps
// to 4095 and b is 4094, and the result is three quarters of the first plus one quarter of the
// second. The current sample must already be in the ring, because a delay of 0 returns it.
inline float readRing (const float* ring, int write, float delay) noexcept
{
    // The limit of length minus 2 leaves room for the older neighbour b, which is then at most
    // 4095 samples back and cannot wrap round onto the newest one.
    const float d = std::clamp (delay, 0.0f, (float)(splitRingLength - 2));
    const int whole = (int)d;
    const float fraction = d - (float)whole;
    const int a = (write - whole) & (splitRingLength - 1);
    const int b = (a - 1) & (splitRingLength - 1);
    return ring[a] + (ring[b] - ring[a]) * fraction;
}

// Every value above the threshold (a NaN is not), four to a register on SSE2.
inline bool allAbove (const float* x, int length, float threshold) noexcept
{
    int n = 0;
#if VANTOREL_SSE2_BUILD
    const F4 t = F4::splat (threshold);
    // Starts with all bits set and is narrowed by each comparison, so it is tested once after the
    // loop. An empty range leaves it untouched and counts as above.
    F4 all = I4::splat (-1).asFloats();
    for (; n + 4 <= length; n += 4)
        all &= (F4::loadu (x + n) > t);
    if (movemask (all) != 0xF)
        return false;
#endif
    // Handles the last one to three samples, or the whole range without SSE2. The negated test
    // makes a NaN fail, as it does in the register comparison.
    for (; n < length; ++n)
        if (!(x[n] > threshold))
            return false;
    return true;
}

// Wraps from above only, which is enough for phases that only grow: 1.25 becomes 0.25, and a
// negative value would pass unchanged.
inline float wrapUnit (float x) noexcept
{
    return x >= 1.0f ? x - std::floor (x) : x;
}

// One channel of a steady oscillator's pre-filter: a one-pole low-pass blended in by q, then
// the channel's pan gain (the same two roundings as a pan pass after the filter).
struct PreFilterChain
{
    float* x = nullptr;
    // a is the share of the distance to the input that the low-pass covers per sample. q blends
    // from the dry input at 0 to the low-passed signal at 1.
    float a = 0.0f, q = 0.0f;
    // Points to storage owned by the caller, which must outlive the pass. Copies of a chain
    // therefore still update the same state.
    float* state = nullptr;
    float gain = 1.0f;
};

// Starts at from so that the SIMD versions can leave it their remaining samples. With state 0,
// input 1, a 0.25, q 0.5 and gain 1, the state becomes 0.25 and the output 0.625.
void preFilterChain (const PreFilterChain& c, int from, int length) noexcept
{
    float s = *c.state;
    for (int n = from; n < length; ++n)
    {
        const float l = c.x[n];
        s += (l - s) * c.a;
        const float y = l + (s - l) * c.q;
        c.x[n] = y * c.gain;
    }
    *c.state = s;
}

// Four chains side by side, four samples at a time transposed into one register per sample:
// each lane does exactly the scalar chain's arithmetic, the chains' recursions overlap.
void preFilterFour (const PreFilterChain* c, int length) noexcept
{
    int n = 0;
#if VANTOREL_SSE2_BUILD
    const F4 a = F4::setr (c[0].a, c[1].a, c[2].a, c[3].a);
    const F4 q = F4::setr (c[0].q, c[1].q, c[2].q, c[3].q);
    const F4 g0 = F4::splat (c[0].gain), g1 = F4::splat (c[1].gain);
    const F4 g2 = F4::splat (c[2].gain), g3 = F4::splat (c[3].gain);
    F4 s = F4::setr (*c[0].state, *c[1].state, *c[2].state, *c[3].state);
    for (; n + 4 <= length; n += 4)
    {
        F4 r0 = F4::loadu (c[0].x + n), r1 = F4::loadu (c[1].x + n);
        F4 r2 = F4::loadu (c[2].x + n), r3 = F4::loadu (c[3].x + n);
        // Turns four registers of one chain each into four of one moment each. The rows must then
        // run in time order, as s carries the recursion from one to the next.
        transpose (r0, r1, r2, r3);
        F4* rows[4] = {&r0, &r1, &r2, &r3};
        for (auto* row : rows)
        {
            const F4 l = *row;
            s += (l - s) * a;
            *row = l + (s - l) * q;
        }
        transpose (r0, r1, r2, r3);
        (r0 * g0).storeu (c[0].x + n);
        (r1 * g1).storeu (c[1].x + n);
        (r2 * g2).storeu (c[2].x + n);
        (r3 * g3).storeu (c[3].x + n);
    }
    float lanes[4];
    // The states go back to memory before the scalar tail runs, since preFilterChain picks them up
    // from there.
    s.storeu (lanes);
    for (int j = 0; j < 4; ++j)
        *c[j].state = lanes[j];
#endif
    for (int j = 0; j < 4; ++j)
        preFilterChain (c[j], n, length);
}

#if VANTOREL_WIDE_BUILD

// Eight chains side by side, eight samples at a time: the four-chain loop in one wide register.
VANTOREL_WIDE void preFilterEight (const PreFilterChain* c, int length) noexcept
{
    alignas (32) float as[8], qs[8], ss[8];
    // Gathers the scattered coefficients and states into arrays, so that each lane of the wide
    // registers belongs to one chain.
    for (int j = 0; j < 8; ++j)
    {
        as[j] = c[j].a;
        qs[j] = c[j].q;
        ss[j] = *c[j].state;
    }
    const F8 a = F8::load (as), q = F8::load (qs);
    F8 s = F8::load (ss);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        F8 r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = F8::loadu (c[j].x + n);
        transposeEight (r);
        for (auto& row : r)
        {
            const F8 l = row;
            s += (l - s) * a;
            row = l + (s - l) * q;
        }
        transposeEight (r);
        for (int j = 0; j < 8; ++j)
            (r[j] * F8::splat (c[j].gain)).storeu (c[j].x + n);
    }
    s.store (ss);
    for (int j = 0; j < 8; ++j)
        *c[j].state = ss[j];
    // Finishes up to seven leftover samples per chain, or the whole stretch if it is shorter than
    // eight.
    for (int j = 0; j < 8; ++j)
        preFilterChain (c[j], n, length);
}
#endif

// The pre-filters of count steady oscillators (both channels) with their pan gains, four chains
// at a time (eight on AVX2 processors); a short group is filled with chains over a scratch
// stretch nobody reads.
void preFilterSideBySide (VantorelVoice::SteadyPost* s, const float (*gains)[2], int count, int length,
                          float* zeros, bool wide) noexcept
{
    // Room for four oscillators of two channels. steadyPostStages passes at most three, which
    // makes six chains.
    PreFilterChain chains[8];
    int total = 0;
    for (int j = 0; j < count; ++j)
        for (int c = 0; c < 2; ++c)
            chains[total++] = {c == 0 ? s[j].left : s[j].right, s[j].coefficient, s[j].mix, &s[j].state[c],
                               gains[j][c]};

    // A chain without coefficients keeps zeros at zero, so the spare stretch needs no fill.
    float spareState = 0.0f;
    // Spare chains may share one buffer and one state because everything they read and write stays
    // zero.
    const auto spareChain = [&] { return PreFilterChain{zeros, 0.0f, 0.0f, &spareState}; };
#if VANTOREL_WIDE_BUILD
    // Up to four chains fit one narrow pass, so the wide one is used only for more: three
    // oscillators give six chains plus two spares. On the narrow path they take two passes, the
    // second with two spares.
    if (total > 4 && wide)
    {
        for (int j = total; j < 8; ++j)
            chains[j] = spareChain();
        preFilterEight (chains, length);
        return;
    }
#else
    (void)wide;
#endif
    for (int first = 0; first < total; first += 4)
    {
        PreFilterChain group[4];
        for (int j = 0; j < 4; ++j)
            group[j] = first + j < total ? chains[first + j] : spareChain();
        preFilterFour (group, length);
    }
}
} // namespace

void VantorelVoice::steadyPanGains (const SteadyPost* steady, int count, float (*gains)[2]) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        auto& p = post[steady[j].oscillator];
        const float w = steady[j].pan;
        if (w != p.lastPan)
        {
            // Equal-power pan scaled so that the centre is neutral: at 0.5 both gains are about 1,
            // and at 0 the left is 1.41421 and the right 0. oscillatorPostStages fills the same
            // cache, so its formula must match.
            p.panGains[0] = std::cos (w * pi * 0.5f) * 1.41421f;
            p.panGains[1] = std::sin (w * pi * 0.5f) * 1.41421f;
            p.lastPan = w;
        }
        gains[j][0] = p.panGains[0];
        gains[j][1] = p.panGains[1];
    }
}

void VantorelVoice::steadyPostStages (SteadyPost* steady, int count, int length) noexcept
{
    // Sized for three oscillators, so count must not exceed 3.
    float gains[3][2];
    steadyPanGains (steady, count, gains);

    // Pre-filtered oscillators take their pan in the filter's pass, the others in one of their own.
    SteadyPost together[3];
    float togetherGains[3][2];
    int filterCount = 0;
    // A mix of 0 leaves the filter state untouched, just as the sample loop in
    // oscillatorPostStages does.
    for (int j = 0; j < count; ++j)
        if (steady[j].mix > 0.0f)
        {
            togetherGains[filterCount][0] = gains[j][0];
            togetherGains[filterCount][1] = gains[j][1];
            together[filterCount++] = steady[j];
        }
        else
        {
            const float gl = gains[j][0], gr = gains[j][1];
            float* left = steady[j].left;
            float* right = steady[j].right;
            for (int n = 0; n < length; ++n)
            {
                left[n] *= gl;
                right[n] *= gr;
            }
        }

    preFilterSideBySide (together, togetherGains, filterCount, length, area->spareZeros, wideOn());

    // The filter pass advanced the states inside the copies in together, so they are carried back
    // here. Without this the next stretch would restart from old states and could click.
    for (int j = 0; j < filterCount; ++j)
    {
        auto& p = post[together[j].oscillator];
        p.preFilter[0] = together[j].state[0];
        p.preFilter[1] = together[j].state[1];
    }
}

bool VantorelVoice::oscillatorPostStages (int i, int length, int levelsAudible, SteadyPost& steady) noexcept
{
    auto& chunk = *area;
    const auto& o = engine->oscillators[i];
    const auto& d = dest.oscillators[i];
    auto& p = post[i];
    const float sr = (float)rate();

    // Returning false keeps a silent oscillator out of the steady group, and its filter state
    // stays as it was.
    if (!oscBlock[i].on)
    {
        std::fill (chunk.left[i], chunk.left[i] + length, 0.0f);
        std::fill (chunk.right[i], chunk.right[i] + length, 0.0f);
        return false;
    }

    float* mix = chunk.scratch[0];
    float* cutoff = chunk.scratch[1];
    float* pan = chunk.scratch[2];
    // Values that held over an earlier stretch of this render call hold over this one (a call
    // of one stretch keeps none).
    const auto generation = callInStretches ? modulation.generation() : 0u;
    bool dMix = false, dCutoff = false, dPan = false;
    // The three change flags stay false on this path, so only element 0 of each scratch buffer is
    // read later.
    if (generation != 0 && p.heldGeneration == generation)
    {
        mix[0] = p.heldMix;
        cutoff[0] = p.heldCutoff;
        pan[0] = p.heldPan;
    }
    else
    {
        const auto& reads = stageReads().oscillators[i];
        dMix = stageChunk (reads, OscillatorStageReads::mixBit, reads.mix, d.filterMix, o.filterMix, 0.0f, mix);
        dCutoff = stageChunk (reads, OscillatorStageReads::cutoffBit, reads.cutoff, d.filterCutoff, o.filterCutoff,
                              1.0f, cutoff);
        dPan = stageChunk (reads, OscillatorStageReads::panBit, reads.pan, d.pan, o.pan, 0.5f, pan);
        if (generation != 0)
        {
            // All three values must hold for the stretch to be reused. If one varies, the
            // generation is set to 0 and the next stretch reads them again.
            const bool held = !dMix && !dCutoff && !dPan;
            p.heldGeneration = held ? generation : 0;
            p.heldMix = mix[0];
            p.heldCutoff = cutoff[0];
            p.heldPan = pan[0];
        }
    }

    auto coefficientFor = [sr] (float c)
    {
        // Maps 0..1 exponentially to 20..18000 Hz: 0.5 gives 20 * 30 = 600 Hz, whose coefficient
        // at 48 kHz is about 0.076.
        const float f = std::min (20.0f * std::pow (900.0f, c), 18000.0f);
        return 1.0f - std::exp (-twoPiF * f / sr);
    };
    // Saves a pow and an exp while the cutoff holds. The rate is compared too, since the same
    // cutoff gives another coefficient at another sample rate.
    if (!dCutoff && (cutoff[0] != p.lastCutoff || sr != p.lastCutoffRate))
    {
        p.cutoffCoefficient = coefficientFor (cutoff[0]);
        p.lastCutoff = cutoff[0];
        p.lastCutoffRate = sr;
    }
    const float constantCoefficient = dCutoff ? 0.0f : p.cutoffCoefficient;

    float* left = chunk.left[i];
    float* right = chunk.right[i];
    const float* level = chunk.level[i];
    const float split = oscBlock[i].split;

    // The common case, everything audible and steady, runs as plain loops.
    bool allAudible = levelsAudible >= 0 ? levelsAudible != 0 : allAbove (level, length, 1.0e-4f);
    // An active split rules out the steady route because its stage advances per sample and exists
    // only in the loop below.
    const bool steadySettings = split <= 0.0f && !dMix && !dCutoff && !dPan;

    // A note's first stretch is often silent up to some sample and audible from there on. The
    // silent samples give zeros and leave the pre-filter as it is; with the filter at rest,
    // zeros in their place do the same, so the stretch runs as a steady one.
    if (!allAudible && steadySettings && (!(mix[0] > 0.0f) || (p.preFilter[0] == 0.0f && p.preFilter[1] == 0.0f))
        && steadyRoutesOn())
    {
        int first = 0;
        while (first < length && !(level[first] > 1.0e-4f))
            ++first;
        // One silent stretch at the start is allowed, but no later gap. With samples 0..9 silent
        // and the rest audible, the first ten are zeroed and all are handed on; a fully silent
        // stretch goes to the loop.
        if (first < length && allAbove (level + first, length - first, 1.0e-4f))
        {
            std::fill (left, left + first, 0.0f);
            std::fill (right, right + first, 0.0f);
            allAudible = true;
        }
    }

    if (allAudible && steadySettings)
    {
        steady.oscillator = i;
        steady.left = left;
        steady.right = right;
        steady.mix = mix[0];
        steady.coefficient = constantCoefficient;
        steady.state[0] = p.preFilter[0];
        steady.state[1] = p.preFilter[1];
        steady.pan = pan[0];
        return true;
    }

    // Order matters here: split, then filter, then pan. A silent sample skips all three, so their
    // states freeze instead of decaying.
    for (int n = 0; n < length; ++n)
    {
        if (!(level[n] > 1.0e-4f))
        {
            left[n] = right[n] = 0.0f;
            continue;
        }

        float l = left[n], r = right[n];

        if (split > 0.0f)
            splitStage (i, l, r);

        const float q = dMix ? mix[n] : mix[0];
        if (q > 0.0f)
        {
            const float a = dCutoff ? coefficientFor (cutoff[n]) : constantCoefficient;
            p.preFilter[0] += (l - p.preFilter[0]) * a;
            p.preFilter[1] += (r - p.preFilter[1]) * a;
            l += (p.preFilter[0] - l) * q;
            r += (p.preFilter[1] - r) * q;
        }

        const float w = dPan ? pan[n] : pan[0];
        if (w != p.lastPan)
        {
            p.panGains[0] = std::cos (w * pi * 0.5f) * 1.41421f;
            p.panGains[1] = std::sin (w * pi * 0.5f) * 1.41421f;
            p.lastPan = w;
        }
        left[n] = l * p.panGains[0];
        right[n] = r * p.panGains[1];
    }
    return false;
}

void VantorelVoice::splitStage (int i, float& left, float& right) noexcept
{
    auto& p = post[i];
    if (p.split == nullptr)
    {
        // Claimed only on first use, so an oscillator that is never split takes no block. A block
        // must hold eight rings of 4096 floats.
        p.splitBlock = splitPool.claim();
        if (p.splitBlock < 0)
            return; // the pool is exhausted: unsplit this sample, try again on the next
        p.split = splitPool.blockAsFloats (p.splitBlock);
        p.splitWrite = 0;
    }

    const float sr = (float)rate();
    const float target = oscBlock[i].split;
    // Glides towards the setting with a time constant of about 667 samples, 14 ms at 48 kHz, so
    // delays do not jump. The square root then makes small settings count more: 0.25 gives a depth
    // of 0.5.
    p.splitAmount += (target - p.splitAmount) * 0.0015f;
    const float depthScale = std::sqrt (std::max (p.splitAmount, 0.0f));

    const float f0 = oscillators[i].slotState[0].increment;
    if (f0 != p.splitFundamental)
    {
        // Crossovers are multiples of the oscillator's own frequency and so follow its pitch. The
        // upper clamp keeps tan away from its pole at half the sample rate: an increment of 0.05
        // times 14.5 is 0.725 and becomes 0.49.
        for (int l = 0; l < 7; ++l)
            p.splitCoefficients[l] = std::tan (pi * std::clamp (f0 * splitCrossovers[l], 1.0e-5f, 0.49f));
        p.splitFundamental = f0;
    }

    float x[2] = {left, right};
    float bands[8][2];
    for (int l = 0; l < 7; ++l)
    {
        const float g = p.splitCoefficients[l];
        // Shared by both channels, whose states stay separate. The 1.4142 is the damping of a
        // two-pole Butterworth response.
        const float h = 1.0f / ((g + 1.4142f) * g + 1.0f);
        for (int c = 0; c < 2; ++c)
        {
            float& s1 = p.splitStates[l][c][0];
            float& s2 = p.splitStates[l][c][1];
            const float v = x[c];
            const float pp = h * s1 + g * h * (v - s2);
            const float qq = s2 + g * h * s1 + g * g * h * (v - s2);
            s1 = 2.0f * pp - s1;
            s2 = 2.0f * qq - s2;
            bands[l][c] = v - qq;
            x[c] = qq;
        }
    }
    bands[7][0] = x[0];
    bands[7][1] = x[1];

    const float msToSamples = sr * 0.001f;
    float outLeft = 0.0f, outRight = 0.0f;
    for (int band = 0; band < 8; ++band)
    {
        float* ring = p.split + band * splitRingLength;
        const float mid = (bands[band][0] + bands[band][1]) * 0.5f;
        const float side = (bands[band][0] - bands[band][1]) * 0.5f;
        // Written before any read of this ring. Only mid is delayed; side bypasses the ring and is
        // added to the left and subtracted from the right, so it cancels in a mono sum.
        ring[p.splitWrite] = mid;

        if (band == 0)
        {
            // This band has no fixed delay, skew or pan, just a sweep between 0 and 1.2 ms at full
            // depth. The right channel runs a quarter cycle ahead of the left.
            p.splitPhases[0] = wrapUnit (p.splitPhases[0] + 0.19f / sr);
            const float ph = p.splitPhases[0];
            outLeft += readRing (ring, p.splitWrite,
                                 (std::sin (twoPiF * ph) + 1.0f) * 0.6f * depthScale * msToSamples) +
                       side;
            outRight +=
                readRing (ring, p.splitWrite,
                          (std::sin (twoPiF * (ph + 0.25f)) + 1.0f) * 0.6f * depthScale * msToSamples) -
                side;
            continue;
        }

        const int l = band - 1;
        p.splitPhases[band] = wrapUnit (p.splitPhases[band] + splitRates[l] / sr);
        const float ph = p.splitPhases[band];
        const float s1 = std::sin (twoPiF * ph);
        const float s2 = std::sin (twoPiF * (ph + 0.25f));
        const float base = depthScale * splitBases[l];
        const float depth = depthScale * 1.4f;
        const float skew = depthScale * splitSkews[l];
        // For band 1 at full depth and phase 0, the left delay is 1.4 + 3.1 + 11 = 15.5 ms and the
        // right 2.8 + 3.1 = 5.9 ms.
        const float leftDelay = (s1 + 1.0f) * depth + base + std::max (skew, 0.0f);
        const float rightDelay = (s2 + 1.0f) * depth + base + std::max (-skew, 0.0f);
        // The clamp keeps both gains between 0 and 2, since -1.0 with the sweep at its lowest
        // would reach -1.25. At depth 0 the pan and delays vanish and each band leaves unchanged.
        const float pn = std::clamp ((s1 * 0.25f + splitPans[l]) * depthScale, -1.0f, 1.0f);
        outLeft += (1.0f - pn) * readRing (ring, p.splitWrite, leftDelay * msToSamples) + side;
        outRight += (1.0f + pn) * readRing (ring, p.splitWrite, rightDelay * msToSamples) - side;
    }

    // Advances once per sample, after all eight rings have been written at the same position.
    p.splitWrite = (p.splitWrite + 1) & (splitRingLength - 1);
    left = outLeft;
    right = outRight;
}
} // namespace vantorel
