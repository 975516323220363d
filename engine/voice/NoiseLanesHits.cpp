/*
 * Renders percussive noise for up to eight channels at a time, one channel per vector lane. A
 * function here gathers its jobs' generator state into lane arrays, loads those into registers,
 * steps the samples inside a lambda given to runSamples, then spills the registers and scatters
 * them back to the generators. The lambda holds its state by reference, so the stores after the
 * loop see the last sample. Within a sample the hit levels must step before the mix reads them.
 * The arithmetic keeps the order and grouping of the scalar kernels, since a regrouped float
 * product or sum can change the low bits.
 */
#include "engine/voice/NoiseLaneKernels.h"

#include <cmath>

namespace vantorel::noiselanes
{
#if VANTOREL_WIDE_BUILD
// Snare Wire (10) with its hits, as hitKernel runs its recipe sample by sample: the hit levels,
// the rattle's clocked hold through the low-pass, the two wire bands and the body.
VANTOREL_WIDE void snareWireLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    constexpr int T = 10;
    // Written so that a NaN rate fails the comparison and becomes 1, like a rate below 1.
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;

    // Band k keeps its two states at filterState[2 * pairs[k]] and the slot after it, so these
    // bands own slots 0 to 3, 12 and 13. The gather and the write-back must use the same indices.
    constexpr int pairs[3] = {0, 1, 6};
    constexpr float bandF[3] = {2100.0f, 6200.0f, 165.0f}, bandQ[3] = {1.6f, 0.9f, 1.8f};
    LaneValues clock, held, low, lowCoefficient;
    LaneValues bandG[3], bandH[3], bandS1[3], bandS2[3];
    alignas (32) std::uint32_t seeds[lanes];
    // Runs over the whole register, not just the jobs: unused lanes step along with the rest and
    // need a defined seed. Their results are dropped, as the write-back stops at jobCount.
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        const auto& g = b.g;
        clock.v[c] = g.clock;
        held.v[c] = g.held;
        low.v[c] = g.lowpassC;
        lowCoefficient.v[c] = b.coef (b.c.lowpassC, 1900.0f);
        seeds[c] = g.seed;
        for (int k = 0; k < 3; ++k)
        {
            const auto& band = b.band (pairs[k], bandF[k], bandQ[k]);
            bandG[k].v[c] = band.g;
            bandH[k].v[c] = band.h;
            bandS1[k].v[c] = g.filterState[2 * pairs[k]];
            bandS2[k].v[c] = g.filterState[2 * pairs[k] + 1];
        }
    }
    HitLevelLanes levels (T, jobs, jobCount, sampleRate);
    F8 cl = clock.get(), hd = held.get(), lc = low.get();
    // At 48000 Hz the clock gains 2600 / 48000, about 0.054 a sample, so the hold takes a new draw
    // roughly every 18 samples.
    const F8 lco = lowCoefficient.get(), one = F8::splat (1.0f), step = F8::splat (2600.0f / sr);
    LaneBand bands[3];
    for (int k = 0; k < 3; ++k)
        bands[k] = {bandG[k].get(), bandH[k].get(), bandS1[k].get(), bandS2[k].get()};
    I8 seed = I8::loadu (seeds);

    runSamples<true> (jobs, jobCount, count, [&] (F8 x, F8 hitRow) VANTOREL_WIDE_LAMBDA {
        levels.step (hitRow);

        const F8 a = x * levels.hit;
        const F8 d = levels.bodyAndTail();
        cl = cl + step;
        // The next seed is computed in the whole register but kept only where the clock wrapped. A
        // lane that did not wrap must keep its seed, or its later draws would leave the scalar
        // sequence. For example a clock of 0.97 goes to 1.024, wraps to 0.024, and with a draw of
        // 0.5 the hold becomes 0.08 + 0.46 = 0.54.
        const F8 wrap = cl >= one;
        const I8 next = nextSeed (seed);
        seed = blend (seed.asFloats(), next.asFloats(), wrap).asInts();
        hd = blend (hd, F8::splat (0.08f) + F8::splat (0.92f) * uniformOf (next), wrap);
        cl = blend (cl, cl - toFloats (truncateToInts (cl)), wrap);
        // Follows the hold's update, so a fresh draw already moves the low-pass in the sample that
        // drew it.
        lc += (hd - lc) * lco;
        // run advances a band's two states, so it must be called once per sample and band.
        const F8 wires = F8::splat (0.6f) * bands[0].run (a) + F8::splat (1.25f) * bands[1].run (a);
        const F8 v = F8::splat (1.05f) * d * lc * wires + F8::splat (1.7f) * levels.body * bands[2].run (a);
        return limitedLanes (v, gain, limit);
    });

    levels.store (jobs, jobCount);
    cl.store (clock.v);
    hd.store (held.v);
    lc.store (low.v);
    seed.storeu (seeds);
    for (int k = 0; k < 3; ++k)
    {
        bands[k].s1.store (bandS1[k].v);
        bands[k].s2.store (bandS2[k].v);
    }
    // Stops at jobCount, because there is no job, and so no generator, behind the lanes past it.
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.clock = clock.v[c];
        g.held = held.v[c];
        g.lowpassC = low.v[c];
        g.seed = seeds[c];
        for (int k = 0; k < 3; ++k)
        {
            g.filterState[2 * pairs[k]] = bandS1[k].v[c];
            g.filterState[2 * pairs[k] + 1] = bandS2[k].v[c];
        }
    }
}

// Sub Boom (29) and Sub Drop (30) with their hits, as subHits runs each channel: the hit levels,
// the body's pitch, the phase restarted at a hit and wrapped, the sine and the mix.
template <int T>
VANTOREL_WIDE void subHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;

    // These types draw no numbers of their own, so no seeds are gathered. Pitch is read but not
    // changed, which leaves the phase and the hit levels as the state to write back.
    LaneValues phase, pitch;
    for (int c = 0; c < jobCount; ++c)
    {
        Blocks<FastMaths> b (*jobs[c].generator, sr); // the coefficient check of the channel's kernel
        const auto& g = b.g;
        phase.v[c] = g.phaseA;
        pitch.v[c] = g.pitch;
    }
    HitLevelLanes levels (T, jobs, jobCount, sampleRate);
    F8 at = phase.get();
    const F8 pt = pitch.get(), rate = F8::splat (sr), one = F8::splat (1.0f), zero = F8::zero();

    runSamples<true> (jobs, jobCount, count, [&] (F8 w, F8 hitRow) VANTOREL_WIDE_LAMBDA {
        const F8 restart = levels.step (hitRow);

        const F8 d = levels.bodyAndTail();
        // The cube makes the pitch fall faster than the level. At body 1 Sub Boom runs at 72 Hz
        // and Sub Drop at 208 Hz; at body 0.5 the cube is 0.125, giving 51 Hz and 59.25 Hz, before
        // the pitch factor.
        const F8 body3 = levels.body * levels.body * levels.body;
        const F8 hz = T == 29 ? F8::splat (24.0f) * body3 + F8::splat (48.0f)
                              : F8::splat (170.0f) * body3 + F8::splat (38.0f);
        // A hit restarts the phase; wrapPhase takes the whole part off at or past 1.
        const F8 p = blend (at, zero, restart) + hz * pt / rate;
        at = blend (p, p - toFloats (truncateToInts (p)), p >= one);
        const F8 tone = F8::splat (0.9f) * d * phased::sinTurnsWide (at);
        // The noise fades with the square of the hit level: at 0.5 its weight is 0.4 * 0.25 = 0.1.
        // The brackets match the scalar mix in subHits and keep the rounding equal.
        return limitedLanes (tone + F8::splat (0.4f) * levels.hit * (w * levels.hit), gain, limit);
    });

    levels.store (jobs, jobCount);
    at.store (phase.v);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.phaseA = phase.v[c];
    }
}

namespace
{
// A lane group's bank partials, each lane with its own (those below the rate's limit), through
// the generators' caches: their bands side by side and the products summed in partial order,
// each only in the lanes it fits, as bankSpan sums them.
struct LaneBank
{
    // The names differ from the bank's: gain takes the bank's h, and weight takes its gain. fits
    // is a blend mask stored as floats, where the sign bit marks a partial the lane has.
    LaneValues tangent[6], gain[6], weight[6], s1[6], s2[6], fits[6];
    // The partial count of a lane, 0 where no job was read, so that store knows which states
    // belong to the generator.
    int partials[lanes]{};
    LaneBand bands[6];
    F8 weights[6], fitting[6];
    // The largest count among the lanes, which bounds the loops. With lanes of 6 and 4 partials it
    // is 6, and partials 4 and 5 count for the first lane alone.
    int most = 0;

    // Call once per used lane, before start. Partial i lives in filterState[2 * i] and the slot
    // after, so six partials fill slots 0 to 11 and leave 12 and 13 free. The arrays hold six, so
    // the bank's count must not exceed that.
    void read (int c, Blocks<FastMaths>& b, float f, float q) noexcept
    {
        const auto& bank = b.bankCoefficients (f, q);
        partials[c] = bank.count;
        most = std::max (most, bank.count);
        for (int i = 0; i < bank.count; ++i)
        {
            tangent[i].v[c] = bank.g[i];
            gain[i].v[c] = bank.h[i];
            weight[i].v[c] = bank.gain[i];
            s1[i].v[c] = b.g.filterState[2 * i];
            s2[i].v[c] = b.g.filterState[2 * i + 1];
            fits[i].v[c] = -1.0f; // a mask lane: its sign bit set
        }
    }

    // Moves the gathered arrays into registers. A lane read after this call would not reach run.
    VANTOREL_WIDE void start() noexcept
    {
        for (int i = 0; i < 6; ++i)
        {
            bands[i] = {tangent[i].get(), gain[i].get(), s1[i].get(), s2[i].get()};
            weights[i] = weight[i].get();
            fitting[i] = fits[i].get();
        }
    }

    VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 run (F8 in) noexcept
    {
        F8 sum = F8::zero();
        // A lane without partial i keeps its sum unchanged through the blend. Its band still steps
        // on unused values, but store leaves those out. The partials must be added in ascending
        // order to round like the scalar sum.
        for (int i = 0; i < most; ++i)
            sum = blend (sum, sum + bands[i].run (in) * weights[i], fitting[i]);
        return F8::splat (0.58f) * sum;
    }

    // Spills the registers first, then copies back per lane. A lane with four partials leaves
    // slots 8 to 11 of its generator as they were.
    VANTOREL_WIDE void store (const NoiseLaneJob* jobs, int jobCount) noexcept
    {
        for (int i = 0; i < most; ++i)
        {
            bands[i].s1.store (s1[i].v);
            bands[i].s2.store (s2[i].v);
        }
        for (int c = 0; c < jobCount; ++c)
            for (int i = 0; i < partials[c]; ++i)
            {
                jobs[c].generator->filterState[2 * i] = s1[i].v[c];
                jobs[c].generator->filterState[2 * i + 1] = s2[i].v[c];
            }
    }
};
} // namespace

// The bank types with their hits (Hi-Hat Closed 6, Hi-Hat Open 7, Hi-Hat Pedal 8, Cymbal Wash 11,
// Tambourine 14, Gong Low 32), as hitKernel runs them: the hit levels and the one-poles or
// Tambourine's impulse draws, the bank's partials (each lane with its own partials, summed in
// partial order over those that fit), Tambourine's body band, then the mix.
template <int T>
VANTOREL_WIDE void bankHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    // The last value of a chain serves the types it does not name: 5200 Hz is for types 6 and 7,
    // and the Q of 18 is for type 32.
    constexpr float bankF = T == 32 ? 110.0f : T == 11 ? 4100.0f : T == 8 ? 3900.0f : T == 14 ? 8200.0f : 5200.0f;
    constexpr float bankQ = T == 6 ? 13.0f : T == 7 ? 3.2f : T == 8 ? 7.0f : T == 11 ? 3.4f : T == 14 ? 20.0f : 18.0f;
    constexpr bool tambourine = T == 14;
    constexpr float decay = 0.0022f; // Tambourine's impulses
    // The bank's input for Hi-Hat Pedal and Gong Low, Cymbal Wash's wash.
    constexpr float lowF = T == 32 ? 800.0f : T == 8 ? 7200.0f : 9000.0f;
    constexpr bool lowPass = T == 8 || T == 11 || T == 32;
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;

    LaneValues low, lowCoefficient, pedal, pedalCoefficient;
    LaneBank partials;
    LaneValues value, factor, impulseFactor, bodyG, bodyH, bodyS1, bodyS2, rates;
    alignas (32) std::uint32_t seeds[lanes];
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        // Tambourine divides by this register in the whole width, so unused lanes hold 1 instead
        // of a zero divisor.
        rates.v[c] = 1.0f;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        const auto& g = b.g;
        // The compile-time guard here matches the one at the write-back: a type without this
        // low-pass leaves the generator's lowpassB as it found it.
        if constexpr (lowPass)
        {
            lowCoefficient.v[c] = b.coef (b.c.lowpassB, lowF);
            low.v[c] = g.lowpassB;
        }
        if constexpr (T == 8)
        {
            pedalCoefficient.v[c] = b.coef (b.c.lowpassC, 3000.0f);
            pedal.v[c] = g.lowpassC;
        }
        if constexpr (tambourine)
        {
            rates.v[c] = b.sr;
            value.v[c] = g.impulse;
            factor.v[c] = g.impulseFactor;
            seeds[c] = g.seed;
            // Worked out up front for the lane, whether or not an impulse comes in this span. It
            // goes into the generator's cache at the end, and only for lanes where one fired.
            impulseFactor.v[c] = hitFactorOf (b, decay);
            // Pair 6 is slots 12 and 13, just past the twelve the bank's partials can use.
            const auto& band = b.band (6, 340.0f, 2.2f);
            bodyG.v[c] = band.g;
            bodyH.v[c] = band.h;
            bodyS1.v[c] = g.filterState[12];
            bodyS2.v[c] = g.filterState[13];
        }
        partials.read (c, b, bankF, bankQ);
    }
    // Must come after the last read and before the first run.
    partials.start();
    HitLevelLanes levels (T, jobs, jobCount, sampleRate);
    F8 lp = low.get(), lc = pedal.get();
    F8 val = value.get(), fac = factor.get(), anyImpulse = F8::zero();
    const F8 struckFactor = impulseFactor.get(), rate = rates.get();
    LaneBand bodyBand{bodyG.get(), bodyH.get(), bodyS1.get(), bodyS2.get()};
    I8 seed = I8::loadu (seeds);
    const F8 lco = lowCoefficient.get(), pco = pedalCoefficient.get(), one = F8::splat (1.0f);

    runSamples<true> (jobs, jobCount, count, [&] (F8 x, F8 hitRow) VANTOREL_WIDE_LAMBDA {
        levels.step (hitRow);

        const F8 a = x * levels.hit;
        const F8 d = levels.bodyAndTail();
        // With a already scaled by the hit level, this falls with its cube: at a level of 0.5 the
        // noise is weighted 0.125, which makes it a short attack next to a.
        const F8 hha = levels.hit * levels.hit * a;
        if constexpr (lowPass)
            lp += (a - lp) * lco;
        if constexpr (T == 8)
            lc += (hha - lc) * pco;
        // Hi-Hat Pedal and Gong Low ring the bank with the low-passed noise. Cymbal Wash rings it
        // with a and adds lp later in the mix.
        F8 in = T == 8 || T == 32 ? lp : a;
        if constexpr (tambourine)
        {
            // The impulses' rate follows the hit level.
            seed = nextSeed (seed);
            // The chance of an impulse in this sample. At 48000 Hz it is 5600 / 48000, about
            // 0.117, at a full hit level, and sinks towards 400 / 48000, about 0.008, as the hit
            // dies away.
            const F8 impulse = (F8::splat (5200.0f) * levels.hit + F8::splat (400.0f)) / rate > uniformOf (seed);
            // Gathers the lanes that had an impulse anywhere in the span, for the cache update
            // after the loop.
            anyImpulse |= impulse;
            // An impulse sets the value to 1 and other lanes decay. Until its first impulse in the
            // span a lane decays by the factor carried over in its generator, which is why the
            // factor is a lane state too.
            val = blend (val * fac, one, impulse);
            fac = blend (fac, struckFactor, impulse);
            in = val * a;
        }
        const F8 bank = partials.run (in);
        F8 v;
        if constexpr (T == 6)
            v = F8::splat (0.3f) * d * bank + F8::splat (0.22f) * hha;
        else if constexpr (T == 7)
            v = d * (F8::splat (0.42f) * bank + F8::splat (0.07f) * a) + F8::splat (0.16f) * hha;
        else if constexpr (T == 8)
            v = F8::splat (0.44f) * d * bank + F8::splat (0.5f) * lc;
        else if constexpr (T == 11)
            v = d * (F8::splat (1.15f) * bank + F8::splat (0.3f) * lp);
        else if constexpr (tambourine)
            v = F8::splat (0.85f) * d * bank + F8::splat (1.6f) * levels.body * bodyBand.run (levels.hit * a);
        else
            v = F8::splat (0.95f) * d * bank;
        return limitedLanes (v, gain, limit);
    });

    levels.store (jobs, jobCount);
    lp.store (low.v);
    lc.store (pedal.v);
    val.store (value.v);
    fac.store (factor.v);
    seed.storeu (seeds);
    bodyBand.s1.store (bodyS1.v);
    bodyBand.s2.store (bodyS2.v);
    partials.store (jobs, jobCount);
    // Bit c stands for lane c: a mask of 5 means that lanes 0 and 2 had an impulse.
    const int impulses = movemask (anyImpulse);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        if constexpr (tambourine)
        {
            g.impulse = value.v[c];
            g.impulseFactor = factor.v[c];
            g.seed = seeds[c];
            g.filterState[12] = bodyS1.v[c];
            g.filterState[13] = bodyS2.v[c];
            if ((impulses >> c) & 1)
                cacheHitFactor (g, decay, impulseFactor.v[c]);
        }
        if constexpr (lowPass)
            g.lowpassB = low.v[c];
        if constexpr (T == 8)
            g.lowpassC = pedal.v[c];
    }
}

// The template's body is in this source file, so callers in other files link against these
// instances. A further type needs its own line here.
template void bankHitLanes<6> (const NoiseLaneJob*, int, int, float) noexcept;
template void bankHitLanes<7> (const NoiseLaneJob*, int, int, float) noexcept;
template void bankHitLanes<8> (const NoiseLaneJob*, int, int, float) noexcept;
template void bankHitLanes<11> (const NoiseLaneJob*, int, int, float) noexcept;
template void bankHitLanes<14> (const NoiseLaneJob*, int, int, float) noexcept;
template void bankHitLanes<32> (const NoiseLaneJob*, int, int, float) noexcept;

// Snare Fizz (9), Ride Bell (12), Shaker (13) and Floor Tom (31) with their hits, as hitKernel
// runs their recipes sample by sample: the hit levels, Ride Bell's one-pole or Shaker's impulse
// draws, the bands, the mix.
template <int T>
VANTOREL_WIDE void bandHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    constexpr int bandCount = T == 12 ? 3 : T == 13 ? 1 : 2;
    // Ride Bell's three bands use slots 0 to 5. Snare Fizz and Floor Tom use slots 0, 1, 12 and
    // 13, and Shaker just 0 and 1.
    constexpr int pairs[3] = {0, T == 12 ? 1 : 6, 2};
    // The arrays have three entries for every type; those from bandCount on are filler that no
    // loop reads.
    constexpr float bandF[3] = {T == 9 ? 4600.0f : T == 12 ? 1180.0f : T == 13 ? 6200.0f : 90.0f,
                                T == 9 ? 260.0f : T == 12 ? 2360.0f : 320.0f, 3300.0f};
    constexpr float bandQ[3] = {T == 9 ? 0.75f : T == 12 ? 150.0f : T == 13 ? 1.6f : 7.0f,
                                T == 9 ? 3.2f : T == 12 ? 150.0f : 3.0f, 150.0f};
    constexpr float decay = 0.0016f; // Shaker's impulses
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;

    LaneValues low, lowCoefficient, value, factor, impulseFactor;
    LaneValues bandG[3], bandH[3], bandS1[3], bandS2[3];
    alignas (32) std::uint32_t seeds[lanes];
    alignas (32) int chance[lanes]{};
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        const auto& g = b.g;
        if constexpr (T == 12)
        {
            lowCoefficient.v[c] = b.coef (b.c.lowpassB, 4200.0f);
            low.v[c] = g.lowpassB;
        }
        if constexpr (T == 13)
        {
            // Shaker's rate does not follow the hit level, so one bound serves the span. At 48000
            // Hz the chance is 2400 / 48000 = 0.05 a sample, tested on the seed itself without a
            // conversion to float.
            chance[c] = drawBound (2400.0f / b.sr);
            value.v[c] = g.impulse;
            factor.v[c] = g.impulseFactor;
            seeds[c] = g.seed;
            impulseFactor.v[c] = hitFactorOf (b, decay);
        }
        for (int k = 0; k < bandCount; ++k)
        {
            const auto& band = b.band (pairs[k], bandF[k], bandQ[k]);
            bandG[k].v[c] = band.g;
            bandH[k].v[c] = band.h;
            bandS1[k].v[c] = g.filterState[2 * pairs[k]];
            bandS2[k].v[c] = g.filterState[2 * pairs[k] + 1];
        }
    }
    HitLevelLanes levels (T, jobs, jobCount, sampleRate);
    F8 lp = low.get(), val = value.get(), fac = factor.get();
    F8 anyImpulse = F8::zero();
    const F8 lco = lowCoefficient.get(), struckFactor = impulseFactor.get(), one = F8::splat (1.0f);
    const I8 bound = I8::loadu (chance);
    I8 seed = I8::loadu (seeds);
    LaneBand bands[3];
    for (int k = 0; k < bandCount; ++k)
        bands[k] = {bandG[k].get(), bandH[k].get(), bandS1[k].get(), bandS2[k].get()};

    runSamples<true> (jobs, jobCount, count, [&] (F8 x, F8 hitRow) VANTOREL_WIDE_LAMBDA {
        levels.step (hitRow);

        const F8 a = x * levels.hit;
        const F8 d = levels.bodyAndTail();
        const F8 hha = levels.hit * levels.hit * a;
        F8 in = a;
        // Ride Bell's bands hear the low-passed noise, while its attack term hha still comes from
        // the unfiltered a.
        if constexpr (T == 12)
        {
            lp += (a - lp) * lco;
            in = lp;
        }
        if constexpr (T == 13)
        {
            seed = nextSeed (seed);
            const F8 impulse = drawnBelow (seed, bound);
            anyImpulse |= impulse;
            // The decay uses the factor from before this sample's impulse; the new factor first
            // acts on the next sample.
            val = blend (val * fac, one, impulse);
            fac = blend (fac, struckFactor, impulse);
            in = val * a;
        }
        // Filled up to bandCount. The mix of a type must read no further than that: one entry for
        // Shaker, two for Snare Fizz and Floor Tom, three for Ride Bell.
        F8 y[3];
        for (int k = 0; k < bandCount; ++k)
            y[k] = bands[k].run (in);
        F8 v;
        if constexpr (T == 9)
            v = d * (F8::splat (1.15f) * y[0] + F8::splat (0.22f) * a) + F8::splat (3.0f) * levels.body * y[1] +
                F8::splat (0.45f) * hha;
        else if constexpr (T == 12)
            v = F8::splat (0.055f) * d * (y[0] + F8::splat (0.8f) * y[1] + F8::splat (0.6f) * y[2]) +
                F8::splat (0.24f) * hha;
        else if constexpr (T == 13)
            v = F8::splat (1.1f) * d * y[0];
        else
            v = d * (F8::splat (1.6f) * y[0] + F8::splat (0.45f) * y[1]) + F8::splat (0.38f) * hha;
        return limitedLanes (v, gain, limit);
    });

    levels.store (jobs, jobCount);
    lp.store (low.v);
    val.store (value.v);
    fac.store (factor.v);
    seed.storeu (seeds);
    for (int k = 0; k < bandCount; ++k)
    {
        bands[k].s1.store (bandS1[k].v);
        bands[k].s2.store (bandS2[k].v);
    }
    const int impulses = movemask (anyImpulse);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        if constexpr (T == 12)
            g.lowpassB = low.v[c];
        if constexpr (T == 13)
        {
            g.impulse = value.v[c];
            g.impulseFactor = factor.v[c];
            g.seed = seeds[c];
            if ((impulses >> c) & 1)
                cacheHitFactor (g, decay, impulseFactor.v[c]);
        }
        // The same pairs as in the gather, so the next span, in lanes or not, finds the band
        // states where this one left them.
        for (int k = 0; k < bandCount; ++k)
        {
            g.filterState[2 * pairs[k]] = bandS1[k].v[c];
            g.filterState[2 * pairs[k] + 1] = bandS2[k].v[c];
        }
    }
}

template void bandHitLanes<9> (const NoiseLaneJob*, int, int, float) noexcept;
template void bandHitLanes<12> (const NoiseLaneJob*, int, int, float) noexcept;
template void bandHitLanes<13> (const NoiseLaneJob*, int, int, float) noexcept;
template void bandHitLanes<31> (const NoiseLaneJob*, int, int, float) noexcept;

// Sub Boom and Sub Drop share one body, where T settles the pitch curve at compile time.
template void subHitLanes<29> (const NoiseLaneJob*, int, int, float) noexcept;
template void subHitLanes<30> (const NoiseLaneJob*, int, int, float) noexcept;
#endif
} // namespace vantorel::noiselanes
