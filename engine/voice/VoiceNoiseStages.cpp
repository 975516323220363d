#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/voice/NoiseClock.h"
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

void VantorelVoice::renderNoise (int length) noexcept
{
    // Every layer silent with its clock owed: the later stretches of the render call owe theirs
    // too, at the same step (the call's values and routes hold), so nothing needs reading.
    const auto generation = modulation.generation();
    if (generation != 0 && generation == noiseOwedGeneration)
    {
        for (int i = 0; i < 3; ++i)
            noiseClockOwed[i] += length;
        return;
    }
    noiseOwedGeneration = 0;
    if (quietNoise.valid && blockReuseOn() && owesAsBefore())
    {
        for (int i = 0; i < 3; ++i)
            noiseClockOwed[i] += length;
        noiseOwedGeneration = generation;
        return;
    }
    quietNoise.valid = false;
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
        const auto& p = engine->noise[i];
        const auto& d = dest.noise[i];
        auto& layer = noiseLayers[i];

        const int type = noiseTypeFromValue (paramOr (p.type, 0.0f));
        if (type != layer.getType())
            layer.setType (type);
        const bool percussive = layer.getShape().isPercussive();
        const bool oneShot = switchOn (p.oneshot);
        const bool synced = switchOn (p.sync);
        const bool silent = p.on != nullptr && p.on->load (std::memory_order_relaxed) <= 0.5f;

        float* rate = chunk.scratch[0];
        float* level = chunk.scratch[1];
        float* q = chunk.scratch[2];
        float* freq = chunk.scratch[3];
        const bool dRate = !oneShot && modulatedChunk (d.rate, p.rate, 0.6042f, readInNoiseStage, rate);
        bool dLevel = false, dq = false, dFreq = false;
        float width = 0.0f;
        if (!silent)
        {
            dLevel = modulatedChunk (d.level, p.level, 0.0f, readInNoiseStage, level);
            dq = modulatedChunk (d.vel, p.vel, 1.0f, readInNoiseStage, q);
            dFreq = modulatedChunk (d.freq, p.freq, 0.5f, readInNoiseStage, freq);
            if (!dFreq)
                layer.setPitchValue (freq[0]);
            width =
                clamp01 (modulation.cachedValue (d.width, p.width, 0.0f) + modulationOffset (d.width, -1));
        }
        const float widthGain = std::sqrt (std::max (1.0f - (1.0f - width) * (1.0f - width), 0.0f));

        auto clockRate = [&] (float y)
        {
            if (synced)
            {
                const int step = std::min ((int)std::floor (y * 24.0f), 23);
                const double seconds = syncDivisions[std::max (step, 0)].beats * 60.0 / std::max (bpm, 1.0);
                return (float)(1.0 / std::max (seconds, 1.0e-4));
            }
            if (y != noiseRateMemo[i][0])
            {
                noiseRateMemo[i][0] = y;
                noiseRateMemo[i][1] = std::pow (2000.0f, y) * 0.25f;
            }
            return noiseRateMemo[i][1];
        };
        const float constantClock = dRate || oneShot ? 0.0f : clockRate (rate[0]);
        const float* env = silent ? nullptr : envelopeStream (firstNoiseEnvelopeSlot + i);

        if (silent && !dRate && !percussive)
        {
            oweNoiseClock (i, oneShot ? 0.0 : (double)(constantClock / std::max (sr, 1.0f)), length);
            ++owedCount;
            continue;
        }
        settleNoiseClock (i);

        if (silent && !dRate)
        {
            auto& z = quiet[quietCount++];
            z.layer = i;
            z.percussive = percussive;
            z.step = oneShot ? 0.0 : (double)(constantClock / std::max (sr, 1.0f));
            continue;
        }

        if (silent)
        {
            // Nothing is heard: only the clock and the hit levels run on.
            double clock = noiseClock[i];
            const double step = oneShot || dRate ? 0.0 : (double)(constantClock / std::max (sr, 1.0f));
            for (int n = 0; n < length; ++n)
            {
                if (clock <= 0.0)
                {
                    if (percussive)
                        layer.startHit (sr);
                    clock = 1.0;
                }
                else if (percussive)
                    layer.decayHit(); // other types never read their hit levels
                if (dRate)
                    clock -= (double)(clockRate (rate[n]) / std::max (sr, 1.0f));
                else
                    clock -= step;
            }
            noiseClock[i] = clock;
            continue;
        }

        // A layer switched on after the stretch's routing was prepared takes its routing now.
        if (!chunk.routing.sourceReady[slots[i]])
            prepareLateSourceRouting (slots[i], length);

        // The layer's samples are gathered and routed as one stretch; a sample whose gain is
        // below the gate is left out of the sums as routeSource would leave it. A layer whose
        // pitch holds and whose type has no hits draws its white values first and runs its
        // kernel over the audible samples in one call; the draws keep their order.
        float outLeft[chunkSize], outRight[chunkSize], gate[chunkSize];
        const bool spans = !percussive && !dFreq;
        const bool wide = width > 1.0e-4f;
        const double clockStep = (double)(constantClock / std::max (sr, 1.0f));
        const float zoneGain = noiseZoneGain[i];
        float white[2][chunkSize];
        int audible[chunkSize];
        int count = 0;
        double clock = noiseClock[i];
        float peak = blockPeak;
        // Only a percussive type restarts its hit levels; decayed to zero they stay there.
        const bool decays = percussive || !layer.hitLevelsAreZero();
        // A percussive type's clock strikes on samples known in advance while its rate holds.
        const bool hits = percussive && !dFreq && !dRate;
        if ((spans && !decays && !dRate) || hits)
        {
            // The clock runs first (alone when nothing reads it), the gates and their peak take
            // plain passes, the draws another.
            std::uint8_t hitAt[chunkSize];
            if (hits)
            {
                for (int n = 0; n < length; ++n)
                {
                    hitAt[n] = clock <= 0.0 ? 1 : 0;
                    if (hitAt[n] != 0)
                        clock = 1.0;
                    if (!oneShot)
                        clock -= clockStep;
                }
                noiseClock[i] = clock;
            }
            else
                noiseClock[i] = runNoiseClock (clock, oneShot ? 0.0 : clockStep, length);

            const float* lv = level;
            const float* qv = q;
            float qb[chunkSize], lb[chunkSize];
            if (!dLevel)
            {
                std::fill (lb, lb + length, level[0]);
                lv = lb;
            }
            if (!dq)
            {
                std::fill (qb, qb + length, q[0]);
                qv = qb;
            }
            for (int n = 0; n < length; ++n)
                gate[n] = env[n] * lv[n] * zoneGain * (1.0f - qv[n] + vel * qv[n]);
            blockPeak = peakMagnitude (gate, length, peak);

            if (hits)
                for (int n = 0; n < length; ++n)
                    if (gate[n] > 1.0e-4f)
                        ++count;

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
                    const float x0 = layer.sample (0, noiseRandom.nextBipolar(), sr);
                    const float left = x0 * g;
                    float right = left;
                    if (wide)
                    {
                        const float x1 = layer.sample (1, noiseRandom.nextBipolar(), sr);
                        right = (x1 * widthGain + x0 * (1.0f - width)) * g;
                    }
                    outLeft[n] = left;
                    outRight[n] = right;
                }
            }
            else
            {
                count = 0;
                for (int n = 0; n < length; ++n)
                    count += gate[n] > 1.0e-4f ? 1 : 0;
                if (count < length)
                {
                    // The gated samples stay silent; the audible ones are written by index.
                    std::fill (outLeft, outLeft + length, 0.0f);
                    std::fill (outRight, outRight + length, 0.0f);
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
                renderAudibleNoise (layer, white, hits ? hitAt : nullptr, audible, count, length, gate, wide, width,
                                    widthGain, outLeft, outRight);
            }
            routeStretch (slots[i], outLeft, outRight, gate, length);
            continue;
        }

        for (int n = 0; n < length; ++n)
        {
            if (clock <= 0.0)
            {
                if (percussive)
                    layer.startHit (sr);
                clock = 1.0;
            }
            else if (decays)
                layer.decayHit();

            if (!oneShot)
                clock -= dRate ? (double)(clockRate (rate[n]) / std::max (sr, 1.0f)) : clockStep;

            const float qn = dq ? q[n] : q[0];
            const float g = env[n] * (dLevel ? level[n] : level[0]) * zoneGain * (1.0f - qn + vel * qn);
            peak = std::max (peak, std::abs (g));
            gate[n] = g;
            if (!(g > 1.0e-4f))
            {
                outLeft[n] = outRight[n] = 0.0f;
                continue;
            }

            if (spans)
            {
                audible[count] = n;
                white[0][count] = noiseRandom.nextBipolar();
                if (wide)
                    white[1][count] = noiseRandom.nextBipolar();
                ++count;
                continue;
            }

            if (dFreq)
                layer.setPitchValue (freq[n]);

            const float x0 = layer.sample (0, noiseRandom.nextBipolar(), sr);
            const float left = x0 * g;
            float right = left;
            if (wide)
            {
                const float x1 = layer.sample (1, noiseRandom.nextBipolar(), sr);
                right = (x1 * widthGain + x0 * (1.0f - width)) * g;
            }
            outLeft[n] = left;
            outRight[n] = right;
        }
        noiseClock[i] = clock;
        blockPeak = peak;

        renderAudibleNoise (layer, white, nullptr, audible, count, length, gate, wide, width, widthGain, outLeft,
                            outRight);
        routeStretch (slots[i], outLeft, outRight, gate, length);
    }

    runQuietNoise (quiet, quietCount, length);
    if (owedCount == 3)
    {
        noiseOwedGeneration = generation;
        if (unrouted)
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

void VantorelVoice::renderAudibleNoise (NoiseLayer& layer, const float (&white)[2][chunkSize], const std::uint8_t* hits,
                                        const int* audible, int count, int length, const float* gate, bool wide,
                                        float width, float widthGain, float* outLeft, float* outRight) noexcept
{
    if (count == 0)
        return;

    const float sr = (float)rate();
    float x[2][chunkSize];
    if (hits != nullptr)
        layer.renderHits (white[0], white[1], hits, x[0], wide ? x[1] : nullptr, count, sr);
    else if (wide)
        layer.renderBoth (white[0], white[1], x[0], x[1], count, sr);
    else
        layer.render (0, white[0], x[0], count, sr);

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
        const int n = audible[k];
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
