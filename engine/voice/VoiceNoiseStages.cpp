#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/voice/NoiseClock.h"
#include "engine/voice/NoiseGates.h"
#include "engine/voice/VoiceRouteSource.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The sub-oscillator and the noise layers over one stretch of samples.

namespace vantorel
{
using namespace voicestages;

//==============================================================================
void VantorelVoice::renderSub (int length) noexcept
{
    auto& chunk = *area;
    if (!sub.on || !(sub.level > 1.0e-4f))
        return;

    float* q = chunk.scratch[0];
    const bool dq = modulatedChunk (dest.subVel, engine->subVel, 1.0f, readInSourceStage, q);
    const float vel = clamp01 (curvedVelocity);
    const float* env = envelopeStream (subEnvelopeSlot);
    const float base = sub.level * subZoneGain;

    // The steps, the gains and the copies' sums in passes of their own over the stretch, then
    // the routing of the samples that are not silent, as routeSource takes them one by one.
    float step[chunkSize], left[chunkSize], right[chunkSize], heard[chunkSize];
    if (chunk.pitchDeviates)
        for (int n = 0; n < length; ++n)
            step[n] = chunk.glide[n] * sub.increment * std::exp2 (chunk.pitchDeviation[n]);
    else
        for (int n = 0; n < length; ++n)
            step[n] = chunk.glide[n] * sub.increment;
    sub.renderSpan (step, length, left, right);
    float gain[chunkSize];
    if (!dq)
        std::fill (q + 1, q + length, q[0]);
    for (int n = 0; n < length; ++n)
        gain[n] = base * env[n] * (1.0f - q[n] + vel * q[n]);
    blockPeak = peakMagnitude (gain, length, blockPeak);
    for (int n = 0; n < length; ++n)
    {
        left[n] *= gain[n];
        right[n] *= gain[n];
        heard[n] = left[n] != 0.0f || right[n] != 0.0f ? 1.0f : 0.0f;
    }
    routeStretch (sourceSub, left, right, heard, length);
}

// One noise layer's reads and settings over a stretch, as renderNoise's pieces share them.
struct VantorelVoice::NoiseLayerRun
{
    int index = 0;
    NoiseLayer* layer = nullptr;
    float sr = 0.0f, vel = 0.0f;
    double bpm = 120.0;
    bool percussive = false, oneShot = false, synced = false, silent = false;
    float* rate = nullptr;
    float* level = nullptr;
    float* q = nullptr;
    float* freq = nullptr;
    bool dRate = false, dLevel = false, dq = false, dFreq = false;
    float width = 0.0f, widthGain = 0.0f;
    float constantClock = 0.0f;
    const float* env = nullptr;
    // Set once the layer is heard.
    bool spans = false, wide = false, decays = false, hits = false;
    double clockStep = 0.0;
    float zoneGain = 0.0f;
};

namespace
{
// A percussive layer's clock over a stretch, and the samples it strikes on (1) or not (0).
double strikeTimes (double clock, double step, int length, std::uint8_t* hitAt) noexcept
{
    for (int n = 0; n < length; ++n)
    {
        hitAt[n] = clock <= 0.0 ? 1 : 0;
        if (hitAt[n] != 0)
            clock = 1.0;
        clock -= step;
    }
    return clock;
}
} // namespace

bool VantorelVoice::noiseOwedAsBefore (int length, std::uint32_t generation) noexcept
{
    // Every layer silent with its clock owed: the later stretches of the render call owe theirs
    // too, at the same step (the call's values and routes hold), so nothing needs reading.
    if (generation != 0 && generation == noiseOwedGeneration)
    {
        for (int i = 0; i < 3; ++i)
            noiseClockOwed[i] += length;
        return true;
    }
    noiseOwedGeneration = 0;
    if (quietNoise.valid && blockReuseOn() && owesAsBefore())
    {
        for (int i = 0; i < 3; ++i)
            noiseClockOwed[i] += length;
        noiseOwedGeneration = generation;
        return true;
    }
    quietNoise.valid = false;
    return false;
}

float VantorelVoice::noiseClockRate (const NoiseLayerRun& run, float y) noexcept
{
    if (run.synced)
    {
        const int step = std::min ((int)std::floor (y * 24.0f), 23);
        const double seconds = syncDivisions[std::max (step, 0)].beats * 60.0 / std::max (run.bpm, 1.0);
        return (float)(1.0 / std::max (seconds, 1.0e-4));
    }
    auto& memo = noiseRateMemo[run.index];
    if (y != memo[0])
    {
        memo[0] = y;
        memo[1] = std::pow (2000.0f, y) * 0.25f;
    }
    return memo[1];
}

void VantorelVoice::readNoiseLayer (NoiseLayerRun& run) noexcept
{
    auto& chunk = *area;
    const int i = run.index;
    const auto& p = engine->noise[i];
    const auto& d = dest.noise[i];
    auto& layer = noiseLayers[i];
    run.layer = &layer;

    const int type = noiseTypeFromValue (paramOr (p.type, 0.0f));
    if (type != layer.getType())
        layer.setType (type);
    run.percussive = layer.getShape().isPercussive();
    run.oneShot = switchOn (p.oneshot);
    run.synced = switchOn (p.sync);
    run.silent = p.on != nullptr && p.on->load (std::memory_order_relaxed) <= 0.5f;

    run.rate = chunk.scratch[0];
    run.level = chunk.scratch[1];
    run.q = chunk.scratch[2];
    run.freq = chunk.scratch[3];
    run.dRate = !run.oneShot && modulatedChunk (d.rate, p.rate, 0.6042f, readInNoiseStage, run.rate);
    float width = 0.0f;
    if (!run.silent)
    {
        run.dLevel = modulatedChunk (d.level, p.level, 0.0f, readInNoiseStage, run.level);
        run.dq = modulatedChunk (d.vel, p.vel, 1.0f, readInNoiseStage, run.q);
        run.dFreq = modulatedChunk (d.freq, p.freq, 0.5f, readInNoiseStage, run.freq);
        if (!run.dFreq)
            layer.setPitchValue (run.freq[0]);
        width = clamp01 (modulation.cachedValue (d.width, p.width, 0.0f) + modulationOffset (d.width, -1));
    }
    run.width = width;
    run.widthGain = std::sqrt (std::max (1.0f - (1.0f - width) * (1.0f - width), 0.0f));
    run.constantClock = run.dRate || run.oneShot ? 0.0f : noiseClockRate (run, run.rate[0]);
    run.env = run.silent ? nullptr : envelopeStream (firstNoiseEnvelopeSlot + i);
}

// One heard sample of a layer at gain g, its draws in order: left, then right when wide.
VANTOREL_ALWAYS_INLINE void VantorelVoice::noiseSample (const NoiseLayerRun& run, float g, float& left,
                                                       float& right) noexcept
{
    auto& layer = *run.layer;
    const float x0 = layer.sample (0, noiseRandom.nextBipolar(), run.sr);
    left = x0 * g;
    right = left;
    if (run.wide)
    {
        const float x1 = layer.sample (1, noiseRandom.nextBipolar(), run.sr);
        right = (x1 * run.widthGain + x0 * (1.0f - run.width)) * g;
    }
}

void VantorelVoice::runSilentNoiseClock (const NoiseLayerRun& run, int length) noexcept
{
    // Nothing is heard: only the clock and the hit levels run on.
    auto& layer = *run.layer;
    const float sr = run.sr;
    double clock = noiseClock[run.index];
    const double step = run.oneShot || run.dRate ? 0.0 : (double)(run.constantClock / std::max (sr, 1.0f));
    for (int n = 0; n < length; ++n)
    {
        if (clock <= 0.0)
        {
            if (run.percussive)
                layer.startHit (sr);
            clock = 1.0;
        }
        else if (run.percussive)
            layer.decayHit(); // other types never read their hit levels
        if (run.dRate)
            clock -= (double)(noiseClockRate (run, run.rate[n]) / std::max (sr, 1.0f));
        else
            clock -= step;
    }
    noiseClock[run.index] = clock;
}

void VantorelVoice::renderNoiseInPasses (const NoiseLayerRun& run, int length, NoiseStretch& out,
                                         NoiseLaneQueue& queue) noexcept
{
    // The clock runs first (alone when nothing reads it), the gates with their peak and count
    // take one pass, the draws another.
    auto& layer = *run.layer;
    const int i = run.index;
    const float sr = run.sr;
    const bool hits = run.hits, wide = run.wide;
    const float width = run.width, widthGain = run.widthGain;
    float* const outLeft = out.left;
    float* const outRight = out.right;
    float* const gate = out.gate;
    auto& white = out.white;
    int* const audible = out.audible;
    int count = 0;
    double clock = noiseClock[i];
    float peak = blockPeak;
    const bool oneShot = run.oneShot;
    const double clockStep = run.clockStep;
    std::uint8_t* const hitAt = out.hits; // read when the queue runs
    if (hits)
        noiseClock[i] = strikeTimes (clock, oneShot ? 0.0 : clockStep, length, hitAt);
    else
        noiseClock[i] = runNoiseClock (clock, oneShot ? 0.0 : clockStep, length);

    const float* env = run.env;
    const auto gates = run.dLevel ? (run.dq ? noiseGates<true, true> : noiseGates<true, false>)
                                  : (run.dq ? noiseGates<false, true> : noiseGates<false, false>);
    count = gates (env, run.level, run.q, run.zoneGain, run.vel, length, gate, peak);
    blockPeak = peak;

    if (hits && count == 0)
    {
        // Every sample gated off: only the levels run on.
        layer.runHitLevels (0, hitAt, length, sr);
        layer.runHitLevels (1, hitAt, length, sr);
        std::fill (outLeft, outLeft + length, 0.0f);
        std::fill (outRight, outRight + length, 0.0f);
        return;
    }
    if (hits && count < length)
    {
        // Some samples are gated off: the levels still run on every sample.
        for (int n = 0; n < length; ++n)
        {
            if (hitAt[n] != 0)
                layer.startHit (sr);
            else
                layer.decayHit();
            const float g = gate[n];
            if (!(g > 1.0e-4f))
            {
                outLeft[n] = outRight[n] = 0.0f;
                continue;
            }
            noiseSample (run, g, outLeft[n], outRight[n]);
        }
        return;
    }

    if (count < length)
    {
        // The gated samples stay silent; the audible ones are written by index.
        std::fill (outLeft, outLeft + length, 0.0f);
        std::fill (outRight, outRight + length, 0.0f);
        if (count > 0)
            for (int n = 0, k = 0; n < length; ++n)
            {
                audible[k] = n;
                k += gate[n] > 1.0e-4f ? 1 : 0;
            }
    }
    // The draws in their order: left then right of each audible sample.
    if (wide)
    {
        float draws[2 * chunkSize];
        noiseRandom.fillBipolar (draws, 2 * count);
        for (int k = 0; k < count; ++k)
        {
            white[0][k] = draws[2 * k];
            white[1][k] = draws[2 * k + 1];
        }
    }
    else
        noiseRandom.fillBipolar (white[0], count);
    renderAudibleNoise (layer, out, hits ? hitAt : nullptr, count, wide, width, widthGain, queue);
}

void VantorelVoice::renderNoiseBySample (const NoiseLayerRun& run, int length, NoiseStretch& out,
                                         NoiseLaneQueue& queue) noexcept
{
    auto& layer = *run.layer;
    const int i = run.index;
    const float sr = run.sr, vel = run.vel, zoneGain = run.zoneGain;
    const bool wide = run.wide, dq = run.dq, dLevel = run.dLevel;
    const float width = run.width, widthGain = run.widthGain;
    const float* env = run.env;
    const float* q = run.q;
    const float* level = run.level;
    float* const outLeft = out.left;
    float* const outRight = out.right;
    float* const gate = out.gate;
    auto& white = out.white;
    int* const audible = out.audible;
    int count = 0;
    double clock = noiseClock[i];
    float peak = blockPeak;
    for (int n = 0; n < length; ++n)
    {
        if (clock <= 0.0)
        {
            if (run.percussive)
                layer.startHit (sr);
            clock = 1.0;
        }
        else if (run.decays)
            layer.decayHit();

        if (!run.oneShot)
            clock -= run.dRate ? (double)(noiseClockRate (run, run.rate[n]) / std::max (sr, 1.0f)) : run.clockStep;

        const float qn = dq ? q[n] : q[0];
        const float g = env[n] * (dLevel ? level[n] : level[0]) * zoneGain * (1.0f - qn + vel * qn);
        peak = std::max (peak, std::abs (g));
        gate[n] = g;
        if (!(g > 1.0e-4f))
        {
            outLeft[n] = outRight[n] = 0.0f;
            continue;
        }

        if (run.spans)
        {
            audible[count] = n;
            white[0][count] = noiseRandom.nextBipolar();
            if (wide)
                white[1][count] = noiseRandom.nextBipolar();
            ++count;
            continue;
        }

        if (run.dFreq)
            layer.setPitchValue (run.freq[n]);

        noiseSample (run, g, outLeft[n], outRight[n]);
    }
    noiseClock[i] = clock;
    blockPeak = peak;

    renderAudibleNoise (layer, out, nullptr, count, wide, width, widthGain, queue);
}

void VantorelVoice::keepQuietNoise (const QuietNoiseMemo& reads) noexcept
{
    quietNoise = reads;
    for (int i = 0; i < 3; ++i)
    {
        quietNoise.steps[i] = noiseClockOwedStep[i];
        quietNoise.types[i] = noiseLayers[i].getType();
    }
    // The block's shared reads stand for these while its stamp holds.
    const bool asShared = noiseShare != nullptr &&
                          std::memcmp (noiseShare->noiseReads, reads.values, sizeof reads.values) == 0 &&
                          std::memcmp (&noiseShare->noiseTempo, &reads.tempo, sizeof reads.tempo) == 0;
    quietNoise.shareStamp = asShared ? noiseShare->noiseStamp : 0;
    quietNoise.valid = true;
}

void VantorelVoice::renderNoise (int length, NoiseLaneQueue& queue) noexcept
{
    const auto generation = modulation.generation();
    if (noiseOwedAsBefore (length, generation))
        return;
    int owedCount = 0;

    auto& chunk = *area;
    const float sr = (float)rate();
    const float vel = clamp01 (curvedVelocity);
    const double bpm = engine->tempo != nullptr ? engine->tempo->load (std::memory_order_relaxed) : 120.0;
    const int slots[3] = {sourceNoise1, sourceNoise2, sourceNoise3};

    // The reads that decide a silent layer's clock, as the loop below reads them.
    QuietNoiseMemo reads;
    readQuietNoiseKey (reads.values);
    reads.tempo = bpm;
    reads.sampleRate = sr;
    bool unrouted = true;
    for (int i = 0; i < 3; ++i)
        unrouted = unrouted && !modulation.isActive (dest.noise[i].rate);

    // Silent layers with a steady clock run together after the loop.
    QuietNoise quiet[3];
    int quietCount = 0;

    for (int i = 0; i < 3; ++i)
    {
        NoiseLayerRun run;
        run.index = i;
        run.sr = sr;
        run.vel = vel;
        run.bpm = bpm;
        readNoiseLayer (run);
        const double step = (double)(run.constantClock / std::max (sr, 1.0f));

        if (run.silent && !run.dRate && !run.percussive)
        {
            oweNoiseClock (i, run.oneShot ? 0.0 : step, length);
            ++owedCount;
            continue;
        }
        settleNoiseClock (i);

        if (run.silent && !run.dRate)
        {
            auto& z = quiet[quietCount++];
            z.layer = i;
            z.percussive = run.percussive;
            z.step = run.oneShot ? 0.0 : step;
            continue;
        }

        if (run.silent)
        {
            runSilentNoiseClock (run, length);
            continue;
        }

        // A layer switched on after the stretch's routing was prepared takes its routing now.
        if (!chunk.routing.sourceReady[slots[i]])
            prepareLateSourceRouting (slots[i], length);

        // The layer's samples are gathered and routed as one stretch (after the queue has run);
        // a sample whose gain is below the gate is left out of the sums as routeSource would
        // leave it. A layer whose pitch holds and whose type has no hits draws its white values
        // first and runs its kernel over the audible samples in one call; the draws keep their
        // order.
        auto& out = chunk.noise.layers[chunk.noise.count++];
        out.slot = slots[i];
        out.kernel = false;
        run.spans = !run.percussive && !run.dFreq;
        run.wide = run.width > 1.0e-4f;
        run.clockStep = step;
        run.zoneGain = noiseZoneGain[i];
        // Only a percussive type restarts its hit levels; decayed to zero they stay there.
        run.decays = run.percussive || !run.layer->hitLevelsAreZero();
        // A percussive type's clock strikes on samples known in advance while its rate holds.
        run.hits = run.percussive && !run.dFreq && !run.dRate;
        if ((run.spans && !run.decays && !run.dRate) || run.hits)
            renderNoiseInPasses (run, length, out, queue);
        else
            renderNoiseBySample (run, length, out, queue);
    }

    runQuietNoise (quiet, quietCount, length);
    if (owedCount == 3)
    {
        noiseOwedGeneration = generation;
        if (unrouted)
            keepQuietNoise (reads);
    }
}

void VantorelVoice::readQuietNoiseKey (float (&values)[3][5]) const noexcept
{
    const auto value = [] (ParamPtr q, float fallback)
    { return q != nullptr ? q->load (std::memory_order_relaxed) : fallback; };
    for (int i = 0; i < 3; ++i)
    {
        const auto& p = engine->noise[i];
        float* v = values[i];
        v[0] = value (p.type, 0.0f);
        v[1] = value (p.on, 1.0f);
        v[2] = value (p.oneshot, 0.0f);
        v[3] = value (p.sync, 0.0f);
        v[4] = value (p.rate, 0.6042f);
    }
}

bool VantorelVoice::owesAsBefore() const noexcept
{
    const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    const auto& memo = quietNoise;
    if (!same (memo.sampleRate, (float)rate()))
        return false;
    // The block's shared reads are the memo's: they need not be read again. Otherwise they are
    // compared as they are read.
    if (memo.shareStamp == 0 || noiseShare == nullptr || noiseShare->noiseStamp != memo.shareStamp)
    {
        const double bpm = engine->tempo != nullptr ? engine->tempo->load (std::memory_order_relaxed) : 120.0;
        if (!same (memo.tempo, bpm))
            return false;
        const auto value = [] (ParamPtr q, float fallback)
        { return q != nullptr ? q->load (std::memory_order_relaxed) : fallback; };
        for (int i = 0; i < 3; ++i)
        {
            const auto& p = engine->noise[i];
            const float* v = memo.values[i];
            if (!same (v[0], value (p.type, 0.0f)) || !same (v[1], value (p.on, 1.0f)) ||
                !same (v[2], value (p.oneshot, 0.0f)) || !same (v[3], value (p.sync, 0.0f)) ||
                !same (v[4], value (p.rate, 0.6042f)))
                return false;
        }
    }
    // Nothing else moved the clocks' debts or the layers' types since (a new note resets them).
    for (int i = 0; i < 3; ++i)
        if (modulation.isActive (dest.noise[i].rate) || !same (memo.steps[i], noiseClockOwedStep[i]) ||
            noiseLayers[i].getType() != memo.types[i])
            return false;
    return true;
}

void VantorelVoice::renderAudibleNoise (NoiseLayer& layer, NoiseStretch& out, const std::uint8_t* hits, int count,
                                        bool wide, float width, float widthGain, NoiseLaneQueue& queue) noexcept
{
    out.count = count;
    out.kernel = count > 0;
    out.wide = wide;
    out.width = width;
    out.widthGain = widthGain;
    if (count == 0)
        return;

    const float sr = (float)rate();
    if (hits != nullptr)
        queue.addHits (layer, out.white[0], out.white[1], hits, out.x[0], wide ? out.x[1] : nullptr, count, sr);
    else
        queue.add (layer, out.white[0], wide ? out.white[1] : nullptr, out.x[0], wide ? out.x[1] : nullptr, count,
                   sr);
}

void VantorelVoice::gainAudibleNoise (NoiseStretch& out, int length) noexcept
{
    if (!out.kernel)
        return;
    out.kernel = false;
    const auto& x = out.x;
    const float* gate = out.gate;
    float* outLeft = out.left;
    float* outRight = out.right;
    const bool wide = out.wide;
    const float width = out.width, widthGain = out.widthGain;
    const int count = out.count;

    // Every sample audible (the common case): the same products without the index.
    if (count == length)
    {
        if (wide)
            for (int n = 0; n < length; ++n)
            {
                outLeft[n] = x[0][n] * gate[n];
                outRight[n] = (x[1][n] * widthGain + x[0][n] * (1.0f - width)) * gate[n];
            }
        else
            for (int n = 0; n < length; ++n)
                outLeft[n] = outRight[n] = x[0][n] * gate[n];
        return;
    }

    for (int k = 0; k < count; ++k)
    {
        const int n = out.audible[k];
        const float g = gate[n];
        outLeft[n] = x[0][k] * g;
        outRight[n] = wide ? (x[1][k] * widthGain + x[0][k] * (1.0f - width)) * g : outLeft[n];
    }
}

void VantorelVoice::oweNoiseClock (int layer, double step, int length) noexcept
{
    if (noiseClockOwed[layer] > 0 && step != noiseClockOwedStep[layer])
        settleNoiseClock (layer);
    noiseClockOwedStep[layer] = step;
    noiseClockOwed[layer] += length;
}

void VantorelVoice::settleNoiseClock (int layer) noexcept
{
    if (noiseClockOwed[layer] > 0)
        noiseClock[layer] = runNoiseClock (noiseClock[layer], noiseClockOwedStep[layer], noiseClockOwed[layer]);
    noiseClockOwed[layer] = 0;
}

void VantorelVoice::runQuietNoise (const QuietNoise* quiet, int count, int length) noexcept
{
    // Nothing is heard: only the clocks and the hit levels run on. The layers' clock chains
    // are independent, so they step side by side.
    const float sr = (float)rate();
    double clock[3]{}, step[3]{};
    bool percussive[3]{};
    NoiseLayer* layer[3]{};
    for (int j = 0; j < count; ++j)
    {
        clock[j] = noiseClock[quiet[j].layer];
        step[j] = quiet[j].step;
        percussive[j] = quiet[j].percussive;
        layer[j] = &noiseLayers[quiet[j].layer];
    }

    auto run = [&] (auto layers)
    {
        constexpr int c = decltype (layers)::value;
        for (int n = 0; n < length; ++n)
            for (int j = 0; j < c; ++j)
            {
                if (clock[j] <= 0.0)
                {
                    if (percussive[j])
                        layer[j]->startHit (sr);
                    clock[j] = 1.0;
                }
                else if (percussive[j])
                    layer[j]->decayHit(); // other types never read their hit levels
                clock[j] -= step[j];
            }
    };
    if (count == 3)
        run (std::integral_constant<int, 3>{});
    else if (count == 2)
        run (std::integral_constant<int, 2>{});
    else if (count == 1)
        run (std::integral_constant<int, 1>{});

    for (int j = 0; j < count; ++j)
        noiseClock[quiet[j].layer] = clock[j];
}
} // namespace vantorel
