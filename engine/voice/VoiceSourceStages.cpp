#include "engine/voice/VantorelVoice.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/CurvePointAccess.h"
#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/wavetables/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The voice's source stages: oscillator and sub-oscillator set-up, key trackers, zone gains,
// glide, and the per-sample oscillator, sub and noise work over one stretch of samples.

namespace vantorel
{
namespace
{
constexpr float pi = 3.14159265358979323846f;

inline bool switchOn (ParamPtr p) noexcept
{
    return p != nullptr && p->load (std::memory_order_relaxed) > 0.5f;
}


inline float semitonesFromPitch (float value) noexcept
{
    return (clamp01 (value) * 20198.0f - 10099.0f) / 100.0f;
}

// Split stage tables, bands 1..7.
constexpr float splitCrossovers[7] = {1.5f, 2.5f, 3.5f, 4.5f, 6.5f, 9.5f, 14.5f};
constexpr float splitRates[7] = {0.31f, 0.47f, 0.23f, 0.61f, 0.37f, 0.53f, 0.29f};
constexpr float splitBases[7] = {3.1f, 4.7f, 2.3f, 5.9f, 3.7f, 5.3f, 2.9f};
constexpr float splitSkews[7] = {11.0f, -14.0f, 17.0f, -9.0f, 13.0f, -16.0f, 10.0f};
constexpr float splitPans[7] = {-0.8f, 0.9f, -1.0f, 0.7f, -0.6f, 1.0f, -0.9f};
constexpr int splitRingLength = 4096;

inline float readRing (const float* ring, int write, float delay) noexcept
{
    const float d = std::clamp (delay, 0.0f, (float)(splitRingLength - 2));
    const int whole = (int)d;
    const float fraction = d - (float)whole;
    const int a = (write - whole) & (splitRingLength - 1);
    const int b = (a - 1) & (splitRingLength - 1);
    return ring[a] + (ring[b] - ring[a]) * fraction;
}

// max (start, |x[0]|, |x[1]|, ...), NaNs passed over as std::max passes them: the order of the
// maxima does not change the result, so four lanes take them at once.
inline float peakMagnitude (const float* x, int length, float start) noexcept
{
    int n = 0;
    float peak = start;
#if defined(__SSE2__)
    const __m128 signBits = _mm_set1_ps (-0.0f);
    __m128 lanes = _mm_set1_ps (start);
    for (; n + 4 <= length; n += 4)
        lanes = _mm_max_ps (_mm_andnot_ps (signBits, _mm_loadu_ps (x + n)), lanes); // NaN: keeps lanes
    float four[4];
    _mm_storeu_ps (four, lanes);
    peak = std::max (std::max (four[0], four[1]), std::max (four[2], four[3]));
#endif
    for (; n < length; ++n)
        peak = std::max (peak, std::abs (x[n]));
    return peak;
}

inline float wrapUnit (float x) noexcept
{
    return x >= 1.0f ? x - std::floor (x) : x;
}
} // namespace

//==============================================================================
inline void VantorelVoice::routeSource (int slot, int n, float left, float right) noexcept
{
    auto& chunk = *area;
    const float* gains = engine->sourceMixGains;
    if (gains != nullptr)
    {
        left *= gains[slot];
        right *= gains[slot + numSignalSources];
    }

    sourcePeaks[slot] = std::max (sourcePeaks[slot], std::max (std::abs (left), std::abs (right)));

    const auto& r = sourceRouting[slot];
    for (int f = 0; f < 3; ++f)
    {
        if (r.filterRoutes[f] == 0)
            continue;
        const float v = r.send[f].at (n);
        if (!(v > 0.0f))
            continue;
        for (int k = 0; k < r.filterRoutes[f]; ++k)
        {
            chunk.filterIn[f][0][n] += left * v;
            chunk.filterIn[f][1][n] += right * v;
        }
        chunk.filterInTouched[f] = true;
    }

    if (r.toSerial || r.toMaster || r.toDirect)
    {
        const float dry = r.dry.at (n);
        if (dry > 0.0f)
        {
            const float l = left * dry, rr = right * dry;
            if (r.toSerial)
            {
                chunk.serialDirect[0][n] += l;
                chunk.serialDirect[1][n] += rr;
                chunk.serialDirectTouched = true;
            }
            if (r.toMaster)
            {
                chunk.lanes[voiceLaneMaster][0][n] += l;
                chunk.lanes[voiceLaneMaster][1][n] += rr;
                chunk.laneTouched[voiceLaneMaster] = true;
            }
            if (r.toDirect)
            {
                chunk.lanes[voiceLaneDirect][0][n] += l;
                chunk.lanes[voiceLaneDirect][1][n] += rr;
                chunk.laneTouched[voiceLaneDirect] = true;
            }
        }
    }

    const float a = r.busA.at (n);
    if (a > 1.0e-4f)
    {
        chunk.lanes[voiceLaneBusA][0][n] += left * a;
        chunk.lanes[voiceLaneBusA][1][n] += right * a;
        chunk.laneTouched[voiceLaneBusA] = true;
    }
    const float b = r.busB.at (n);
    if (b > 1.0e-4f)
    {
        chunk.lanes[voiceLaneBusB][0][n] += left * b;
        chunk.lanes[voiceLaneBusB][1][n] += right * b;
        chunk.laneTouched[voiceLaneBusB] = true;
    }
}

// routeSource over a stretch, for the samples where the source is audible. With every send
// constant over the stretch the sums run as plain loops; a silent sample adds +0, which leaves
// a sum that started at +0 exactly as skipping it would.
void VantorelVoice::routeStretch (int slot, const float* left, const float* right, const float* level,
                                  int length) noexcept
{
    const auto& r = sourceRouting[slot];
    const bool marked = r.toSerial || r.toMaster || r.toDirect;
    const bool constantSends = r.send[0].step == 0 && r.send[1].step == 0 && r.send[2].step == 0
                               && (!marked || r.dry.step == 0) && r.busA.step == 0 && r.busB.step == 0;
    if (!constantSends)
    {
        for (int n = 0; n < length; ++n)
            if (level[n] > 1.0e-4f)
                routeSource (slot, n, left[n], right[n]);
        return;
    }

    auto& chunk = *area;
    const float* gains = engine->sourceMixGains;
    const float gainL = gains != nullptr ? gains[slot] : 1.0f;
    const float gainR = gains != nullptr ? gains[slot + numSignalSources] : 1.0f;

    // The gained signal and its audibility once, then one loop per destination. The peak is
    // taken in its own pass: a maximum does not depend on the order of its terms, and plain
    // loops vectorise.
    float gainedL[chunkSize], gainedR[chunkSize];
    bool audible = false;
    int first = 0;
#if defined(__SSE2__)
    {
        const __m128 threshold = _mm_set1_ps (1.0e-4f), gl = _mm_set1_ps (gainL), gr = _mm_set1_ps (gainR);
        __m128 any = _mm_setzero_ps();
        for (; first + 4 <= length; first += 4)
        {
            const __m128 on = _mm_cmpgt_ps (_mm_loadu_ps (level + first), threshold);
            _mm_storeu_ps (gainedL + first, _mm_and_ps (on, _mm_mul_ps (_mm_loadu_ps (left + first), gl)));
            _mm_storeu_ps (gainedR + first, _mm_and_ps (on, _mm_mul_ps (_mm_loadu_ps (right + first), gr)));
            any = _mm_or_ps (any, on);
        }
        audible = _mm_movemask_ps (any) != 0;
    }
#endif
    for (int n = first; n < length; ++n)
    {
        const bool on = level[n] > 1.0e-4f;
        gainedL[n] = on ? left[n] * gainL : 0.0f;
        gainedR[n] = on ? right[n] * gainR : 0.0f;
        audible = audible || on;
    }
    if (!audible)
        return;
    sourcePeaks[slot] = peakMagnitude (gainedR, length, peakMagnitude (gainedL, length, sourcePeaks[slot]));

    // Sends are clamped to 0..1, so a silent sample (gained +0) adds +0.
    const auto addScaled = [&] (float* sumL, float* sumR, float v) noexcept
    {
        int n = 0;
#if defined(__SSE2__)
        const __m128 scale = _mm_set1_ps (v);
        for (; n + 4 <= length; n += 4)
        {
            _mm_storeu_ps (sumL + n, _mm_add_ps (_mm_loadu_ps (sumL + n), _mm_mul_ps (_mm_loadu_ps (gainedL + n), scale)));
            _mm_storeu_ps (sumR + n, _mm_add_ps (_mm_loadu_ps (sumR + n), _mm_mul_ps (_mm_loadu_ps (gainedR + n), scale)));
        }
#endif
        for (; n < length; ++n)
        {
            sumL[n] += gainedL[n] * v;
            sumR[n] += gainedR[n] * v;
        }
    };

    for (int f = 0; f < 3; ++f)
    {
        const float v = r.send[f].at (0);
        if (r.filterRoutes[f] == 0 || !(v > 0.0f))
            continue;
        for (int k = 0; k < r.filterRoutes[f]; ++k)
            addScaled (chunk.filterIn[f][0], chunk.filterIn[f][1], v);
        chunk.filterInTouched[f] = true;
    }

    if (marked)
    {
        const float dry = r.dry.at (0);
        if (dry > 0.0f)
        {
            if (r.toSerial)
            {
                addScaled (chunk.serialDirect[0], chunk.serialDirect[1], dry);
                chunk.serialDirectTouched = true;
            }
            if (r.toMaster)
            {
                addScaled (chunk.lanes[voiceLaneMaster][0], chunk.lanes[voiceLaneMaster][1], dry);
                chunk.laneTouched[voiceLaneMaster] = true;
            }
            if (r.toDirect)
            {
                addScaled (chunk.lanes[voiceLaneDirect][0], chunk.lanes[voiceLaneDirect][1], dry);
                chunk.laneTouched[voiceLaneDirect] = true;
            }
        }
    }

    const float a = r.busA.at (0);
    if (a > 1.0e-4f)
    {
        addScaled (chunk.lanes[voiceLaneBusA][0], chunk.lanes[voiceLaneBusA][1], a);
        chunk.laneTouched[voiceLaneBusA] = true;
    }
    const float b = r.busB.at (0);
    if (b > 1.0e-4f)
    {
        addScaled (chunk.lanes[voiceLaneBusB][0], chunk.lanes[voiceLaneBusB][1], b);
        chunk.laneTouched[voiceLaneBusB] = true;
    }
}

//==============================================================================
void VantorelVoice::updateZoneGains() noexcept
{
    const float key = clamp01 ((float)noteNumber / 127.0f);
    const float vel = clamp01 (curvedVelocity);
    constexpr float slack = 1.0f / 254.0f;

    auto zone = [&] (ParamPtr keyLow, ParamPtr keyHigh, ParamPtr velLow, ParamPtr velHigh)
    {
        const bool keyPasses =
            paramOr (keyLow, 0.0f) - slack <= key && key <= paramOr (keyHigh, 1.0f) + slack;
        const bool velPasses =
            paramOr (velLow, 0.0f) - slack <= vel && vel <= paramOr (velHigh, 1.0f) + slack;
        return keyPasses && velPasses ? 1.0f : 0.0f;
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        oscZoneGain[i] = zone (o.keyLow, o.keyHigh, o.velLow, o.velHigh);
        const auto& n = engine->noise[i];
        noiseZoneGain[i] = zone (n.keyLow, n.keyHigh, n.velLow, n.velHigh);
    }
    const auto& s = engine->sub;
    subZoneGain = zone (s.keyLow, s.keyHigh, s.velLow, s.velHigh);
}

void VantorelVoice::updateTrackers() noexcept
{
    const bool gate = isSounding();
    for (int i = 0; i < 4; ++i)
    {
        const auto& t = engine->trackers[i];

        float value;
        switch (t.source != nullptr ? std::min ((int)std::floor (paramOr (t.source, 0.0f) * 5.0f), 4) : 0)
        {
        case 1:
            value = curvedVelocity;
            break;
        case 2:
            value = releaseVelocity;
            break;
        case 3:
            value = gate ? 1.0f : 0.0f;
            break;
        case 4:
            value = gate ? 0.0f : 1.0f;
            break;
        default:
            value = (float)noteNumber / 127.0f;
            break;
        }
        value = clamp01 (value);

        const int count = t.points != nullptr && t.pointCount != nullptr
                              ? std::min (t.pointCount->load (std::memory_order_acquire), 64)
                              : 0;
        if (count == 1)
            value = loadRelaxed (t.points[0].y);
        else if (count >= 2)
        {
            int j = 1;
            while (j < count - 1 && loadRelaxed (t.points[j].x) < value)
                ++j;
            const auto a = loadPointRelaxed (t.points[j - 1]);
            const auto b = loadPointRelaxed (t.points[j]);
            const float f = std::clamp ((value - a.x) / std::max (b.x - a.x, 1.0e-4f), 0.0f, 1.0f);
            value = a.y + (b.y - a.y) * shapeCurve (f, b.curve);
        }

        float polar = 2.0f * value - 1.0f;
        if (switchOn (t.unipolar))
            polar = value;

        const float level = clamp01 (modulation.cachedValue (dest.trackerLevel[i], t.level, 1.0f) +
                                     modulationOffset (dest.trackerLevel[i], -1));
        modulation.setTrackerValue (i, level * polar);
    }
}

float VantorelVoice::glideRatio (float age, float amount) const noexcept
{
    if (!(amount > 0.001f) || !(glideStartFrequency > 0.0f) || !(noteFrequency > 0.0f))
        return 1.0f;
    if (!(switchOn (engine->portaAlways) || glideThisNote))
        return 1.0f;

    const float time = std::pow (10000.0f, amount) * 0.001f;
    const float d = std::clamp (age / time, 0.0f, 1.0f);
    float shaped = d;
    switch (engine->portaCurve != nullptr ? choiceIndexOf (engine->portaCurve, 3) : 0)
    {
    case 1:
        shaped = d * d;
        break;
    case 2:
        shaped = (3.0f - 2.0f * d) * d * d;
        break;
    default:
        break;
    }
    const float e = noteFrequency, s = glideStartFrequency;
    return std::max (((e - s) * shaped + s) / e, 0.001f);
}

//==============================================================================
float VantorelVoice::pitchBendOctaves() noexcept
{
    const float range = readParameter (dest.bendRange, engine->pitchBendRange, 0.0f, -1);
    return (2.0f + 22.0f * range) * pitchWheel / 12.0f;
}

float VantorelVoice::pitchEnvelopeOctaves (int i, float t) const noexcept
{
    const auto& b = oscBlock[i];
    if (std::abs (b.pitchEnvCents) < 0.001f)
        return 0.0f;

    float shape;
    if (t < b.pitchEnvAttack)
        shape = t / b.pitchEnvAttack;
    else
        shape = std::pow (1.0f - clamp01 ((t - b.pitchEnvAttack) / b.pitchEnvDecay), b.pitchEnvCurve + 0.5f);
    return b.pitchEnvCents * shape / 1200.0f;
}

void VantorelVoice::prepareBlockChoices() noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        auto& b = oscBlock[i];
        xmodSource[i] = choiceIndexOf (o.xmodSource, 3);
        morphType[i] = choiceIndexOf (o.morphType, numOscillatorMorphTypes);
        b.on = oscillatorSwitchOn (i);
        b.xmodFrom = xmodSource[i] == 0 ? -1 : (i + xmodSource[i]) % 3;
        b.amplitudeXmod = switchOn (o.xmodDest);
        b.polarity = switchOn (o.polarity) ? -1.0f : 1.0f;
        b.split = paramOr (o.split, 0.0f);

        b.pitchEnvCents = 0.0f;
        if (o.pitchEnv != nullptr)
        {
            const float u = clamp01 (o.pitchEnv->load (std::memory_order_relaxed)) * 48.0f - 24.0f;
            if (std::abs (u) >= 0.001f)
                b.pitchEnvCents = u;
        }
        b.pitchEnvAttack = o.pitchEnvAttack != nullptr
                               ? std::pow (999.99994f, clamp01 (o.pitchEnvAttack->load())) * 0.002f
                               : 0.002f;
        b.pitchEnvDecay =
            o.pitchEnvDecay != nullptr ? std::pow (300.0f, clamp01 (o.pitchEnvDecay->load())) * 0.01f : 0.01f;
        b.pitchEnvCurve = clamp01 (paramOr (o.pitchEnvCurve, 0.5f));

        const float c = modulation.cachedValue (dest.oscillators[i].pitch, o.pitch, 0.5f);
        b.blockSemitones = semitonesFromPitch (c + modulation.blockOffset (dest.oscillators[i].pitch) * 0.5f);
    }
}

void VantorelVoice::configureOscillators (float frequency, float sampleRate, float pitchModulation,
                                          bool isStart, bool resetPhases) noexcept
{
    if (isStart)
        prepareBlockChoices();

    const int layers =
        engine->unisonVoices != nullptr
            ? std::min (7, (int)(8.0f * clamp01 (engine->unisonVoices->load (std::memory_order_relaxed)))) + 1
            : 1;
    const float bend = pitchBendOctaves();
    const float factor = std::exp2 (bend + pitchModulation);
    auto m = [this] (int d, ParamPtr p, float fallback) { return readParameter (d, p, fallback, -1); };

    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        const auto& d = dest.oscillators[i];
        auto& osc = oscillators[i];

        osc.setStartPhase (m (d.phase, o.phase, 0.0f), isStart, sampleRate);

        const float p = clamp01 (modulation.cachedValue (d.pitch, o.pitch, 0.5f) +
                                 0.5f * modulation.blockOffset (d.pitch));
        const float s = (20198.0f * p - 10099.0f) / 100.0f;
        oscFrequency[i] = (switchOn (o.fixed) ? 440.0f : frequency) * std::exp2 (s / 12.0f);

        const float pitchEnvelopeFactor = isStart ? 1.0f : std::exp2 (pitchEnvelopeOctaves (i, noteAge));

        osc.waveIndex = o.waveIndex != nullptr
                            ? WavetableBank::clampBankIndex (o.waveIndex->load (std::memory_order_relaxed))
                            : 0;

        const int voices =
            o.unison != nullptr ? std::min (8, (int)std::floor (8.0f * m (d.unison, o.unison, 0.0f)) + 1) : 1;

        UnisonSettings u;
        u.layers = layers;
        u.voices = voices;
        u.spreadCents = 100.0f * m (d.spread, o.spread, 0.0f);
        u.width = m (d.width, o.width, 1.0f);
        u.startMode = std::min (2, (int)(3.0f * clamp01 (paramOr (o.start, 0.0f))));
        const float r = m (d.unisonRandom, o.unisonRandom, 0.0f);
        u.randomPitch = r * r;
        u.jitter = m (d.jitter, o.jitter, 0.0f);
        u.curve = m (d.curve, o.curve, 0.0f);
        if (layers >= 2)
        {
            u.detuneCents = 50.0f * m (dest.unisonDetune, engine->unisonDetune, 0.18f);
            u.layerWidth = 0.85f * m (dest.unisonWidth, engine->unisonWidth, 1.0f);
        }
        u.syncedStart = i == 1 && switchOn (o.hardSync);

        const bool restart = isStart && resetPhases;
        osc.configureUnison (u, restart ? 0 : osc.unisonCount, restart ? 0 : osc.layerCount, oscFrequency[i],
                             sampleRate, unisonRandom, oscillatorRandom);
        osc.setIncrements (factor, oscFrequency[i], sampleRate, pitchEnvelopeFactor);

        if (isStart)
            osc.lastLeft = osc.lastRight = 0.0f;
    }

    // Sub-oscillator.
    const auto& sb = engine->sub;
    SubOscillatorSettings s;
    s.octave = std::min (4, (int)(5.0f * clamp01 (paramOr (sb.octave, 0.0f))));
    s.tuneCents = (m (dest.subTune, sb.tune, 0.5f) - 0.5f) * 2.0f * 50.0f;
    s.keytrack = paramOr (sb.keytrack, 1.0f);
    s.level = m (dest.subLevel, sb.level, 0.4f);
    s.wave = std::min (5, (int)(6.0f * clamp01 (paramOr (sb.wave, 0.0f))));
    s.count = sb.unison != nullptr
                  ? std::min (8, (int)std::floor (8.0f * m (dest.subUnison, sb.unison, 0.0f)) + 1)
                  : 1;
    s.spreadCents = s.count > 1 ? 100.0f * m (dest.subSpread, sb.spread, 0.0f) : 0.0f;
    s.driftCents = 30.0f * m (dest.subDrift, sb.drift, 0.0f);
    s.width = m (dest.subWidth, sb.width, 0.0f);
    s.startPhase = m (dest.subPhase, sb.phase, 0.0f);
    s.reset = sb.start == nullptr || sb.start->load (std::memory_order_relaxed) >= 0.5f;
    s.on = switchOn (sb.on);
    sub.configure (s, noteNumber, frequency, bend + pitchModulation, sampleRate, isStart, oscillatorRandom);
}

//==============================================================================
void VantorelVoice::renderOscillators (int length) noexcept
{
    auto& chunk = *area;
    const float sr = (float)rate();
    const float vel = clamp01 (curvedVelocity);

    const int q1 = engine->oversampling != nullptr ? (1 << choiceIndexOf (engine->oversampling, 3)) : 1;
    int q2 = 2;
    if (engine->morphQuality != nullptr)
    {
        const int v = (int)std::floor (paramOr (engine->morphQuality, 0.0f) * 4.0f);
        q2 = v <= 0 ? 1 : (v == 1 ? 2 : (v == 2 ? 4 : 8));
    }
    const int limit = std::max (q1, q2);
    const bool hardSync = switchOn (engine->oscillators[1].hardSync);

    OscillatorRenderInputs inputs[3];
    OscillatorRenderOutputs outputs[3];
    bool modulates[3]{};
    bool coupled = false;

    for (int i = 0; i < 3; ++i)
    {
        const auto& b = oscBlock[i];
        if (b.xmodFrom >= 0)
        {
            const auto& o = engine->oscillators[i];
            const bool depth =
                modulation.cachedValue (dest.oscillators[i].xmodDepth, o.xmodDepth, 0.0f) > 0.0f ||
                modulation.isActive (dest.oscillators[i].xmodDepth);
            if (depth)
            {
                modulates[b.xmodFrom] = true;
                coupled = true;
            }
        }
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        const auto& d = dest.oscillators[i];
        const auto& b = oscBlock[i];
        auto& osc = oscillators[i];
        auto& in = inputs[i];

        osc.beginBlock (WavetableBank::instance().find (osc.waveIndex), sr);

        // Level: parameter x zone x envelope x velocity scale.
        float* level = chunk.level[i];
        if (!b.on)
            std::fill (level, level + length, 0.0f);
        else
        {
            float* q = chunk.scratch[0];
            float* lv = chunk.scratch[1];
            const bool dq = modulatedChunk (d.vel, o.vel, 1.0f, readInSourceStage, q);
            const bool dl = modulatedChunk (d.level, o.level, 0.0f, readInSourceStage, lv);
            if (!dq)
                std::fill (q + 1, q + length, q[0]);
            if (!dl)
                std::fill (lv + 1, lv + length, lv[0]);
            const float* env = &chunk.envelope[firstOscEnvelopeSlot + i][1];
            const float zone = oscZoneGain[i];
            float* __restrict out = level;
            const float* __restrict qs = q;
            const float* __restrict lvs = lv;
            for (int n = 0; n < length; ++n)
                out[n] = lvs[n] * zone * env[n] * (1.0f - qs[n] + vel * qs[n]);
            blockPeak = peakMagnitude (level, length, blockPeak);
        }

        // True when the value moves within the stretch.
        auto fillModulated = [&] (int destination, ParamPtr p, float fallback, float* out)
        {
            if (modulatedChunk (destination, p, fallback, readInSourceStage, out))
                return true;
            std::fill (out + 1, out + length, out[0]);
            return false;
        };

        in.skipped = !b.on && !modulates[i];
        if (in.skipped)
        {
            // Nothing reads this oscillator: its phases run on, nothing else is needed.
            in.level = level;
            in.glide = chunk.glide;
            in.polarity = b.polarity;
            in.declickRate = declickRate;
            in.declickDecay = declickDecay;
            in.xmodFrom = nullptr;
            in.pitchFactor = nullptr;
            if (pitchPerSample)
            {
                float* factor = chunk.pitchFactor[i];
                for (int n = 0; n < length; ++n)
                {
                    const float exponent = pitchEnvelopeOctaves (i, chunk.age[n]) + chunk.pitchDeviation[n];
                    factor[n] = exponent == 0.0f ? 1.0f : std::exp2 (exponent);
                }
                in.pitchFactor = factor;
            }
            in.recordSync = i == 0 && hardSync ? chunk.sync : nullptr;
            in.applySync = i == 1 && hardSync ? chunk.sync : nullptr;
            outputs[i].left = chunk.left[i];
            outputs[i].right = chunk.right[i];
            continue;
        }

        const bool movingPosition = fillModulated (d.position, o.position, 0.5f, chunk.position[i]);
        const bool movingMorph = fillModulated (d.morph, o.morphAmount, 0.0f, chunk.morphAmount[i]);
        in.steady = !movingPosition && !movingMorph;

        const int type = morphType[i];
        if (morphTypeUsesRate (type))
        {
            float* step = chunk.morphRate[i];
            if (fillModulated (d.morphRate, o.morphRate, 0.0f, step))
                for (int n = 0; n < length; ++n)
                    step[n] = std::pow (8000.0f, step[n]) * 0.5f / sr;
            else
                std::fill (step, step + length, std::pow (8000.0f, step[0]) * 0.5f / sr);
        }
        else
            std::fill (chunk.morphRate[i], chunk.morphRate[i] + length, 0.0f);

        if (morphTypeIsAmplitudeMorph (type))
        {
            fillModulated (d.morphWidth, o.morphWidth, 0.0f, chunk.morphWidth[i]);
            for (int n = 0; n < length; ++n)
                chunk.morphWidth[i][n] *= chunk.morphWidth[i][n];
        }
        else
            std::fill (chunk.morphWidth[i], chunk.morphWidth[i] + length, 0.0f);

        in.xmodFrom = nullptr;
        if (b.xmodFrom >= 0)
        {
            fillModulated (d.xmodDepth, o.xmodDepth, 0.0f, chunk.xmodDepth[i]);
            in.xmodFrom = &oscillators[b.xmodFrom];
            in.xmodDepth = chunk.xmodDepth[i];
        }

        // Per-sample pitch: the block part is in the base increments.
        in.pitchFactor = nullptr;
        if (pitchPerSample)
        {
            float* factor = chunk.pitchFactor[i];
            const bool oscPitchModulated = modulation.isActive (d.pitch);
            float* h = chunk.scratch[2];
            if (oscPitchModulated)
            {
                chunkOffsets (d.pitch, readInSourceStage, h);
                const float c = modulation.cachedValue (d.pitch, o.pitch, 0.5f);
                for (int n = 0; n < length; ++n)
                    h[n] = semitonesFromPitch (c + h[n] * 0.5f) - b.blockSemitones;
            }
            for (int n = 0; n < length; ++n)
            {
                const float exponent = pitchEnvelopeOctaves (i, chunk.age[n]) + chunk.pitchDeviation[n] +
                                       (oscPitchModulated ? h[n] / 12.0f : 0.0f);
                factor[n] = exponent == 0.0f ? 1.0f : std::exp2 (exponent);
            }
            in.pitchFactor = factor;
        }

        in.level = level;
        in.position = chunk.position[i];
        in.morphAmount = chunk.morphAmount[i];
        in.morphRateStep = chunk.morphRate[i];
        in.morphWidth = chunk.morphWidth[i];
        in.glide = chunk.glide;
        in.amplitudeXmod = b.amplitudeXmod;
        in.morphType = type;
        in.subSampleLimit = limit;
        in.polarity = b.polarity;
        in.declickRate = declickRate;
        in.declickDecay = declickDecay;
        in.recordSync = i == 0 && hardSync ? chunk.sync : nullptr;
        in.applySync = i == 1 && hardSync ? chunk.sync : nullptr;

        outputs[i].left = chunk.left[i];
        outputs[i].right = chunk.right[i];
    }

    if (coupled)
    {
        for (int n = 0; n < length; ++n)
            for (int i = 0; i < 3; ++i)
                oscillators[i].render (inputs[i], n, n + 1, outputs[i], oscillatorRandom);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            oscillators[i].render (inputs[i], 0, length, outputs[i], oscillatorRandom);
    }

    // Steady oscillators leave their pre-filter and pan to one pass over all of them: the
    // one-pole recursions of different oscillators then overlap instead of queueing.
    SteadyPost steady[3];
    int steadyCount = 0;
    for (int i = 0; i < 3; ++i)
        if (oscillatorPostStages (i, length, steady[steadyCount]))
            ++steadyCount;
    steadyPostStages (steady, steadyCount, length);

    // Ring: oscillators 1 and 2 enter the routing scaled by cos r; their product by sin r.
    float* ring = chunk.scratch[0];
    const bool dynamicRing =
        modulatedChunk (dest.ringLevel, engine->ringLevel, 0.0f, readInSourceStage, ring);

    if (!dynamicRing && ring[0] == 0.0f)
    {
        // No ring: each oscillator routes as it is, a stretch at a time.
        for (int i = 0; i < 3; ++i)
            if (oscBlock[i].on)
                routeStretch (i == 0 ? sourceOsc1 : (i == 1 ? sourceOsc2 : sourceOsc3), chunk.left[i],
                              chunk.right[i], chunk.level[i], length);
        return;
    }

    for (int n = 0; n < length; ++n)
    {
        const float r = (dynamicRing ? ring[n] : ring[0]) * (pi * 0.5f);
        const float c = r == 0.0f ? 1.0f : std::cos (r);
        const float s = r == 0.0f ? 0.0f : std::sin (r);
        const bool audible1 = chunk.level[0][n] > 1.0e-4f;
        const bool audible2 = chunk.level[1][n] > 1.0e-4f;

        if (audible1)
            routeSource (sourceOsc1, n, chunk.left[0][n] * c, chunk.right[0][n] * c);
        if (audible2)
            routeSource (sourceOsc2, n, chunk.left[1][n] * c, chunk.right[1][n] * c);
        if (chunk.level[2][n] > 1.0e-4f)
            routeSource (sourceOsc3, n, chunk.left[2][n], chunk.right[2][n]);
        if (s > 0.0f && audible1 && audible2)
            routeSource (sourceOsc1, n, chunk.left[0][n] * chunk.left[1][n] * s,
                         chunk.right[0][n] * chunk.right[1][n] * s);
    }
}

namespace
{
// One channel of a steady oscillator's pre-filter: a one-pole low-pass blended in by q.
struct PreFilterChain
{
    float* x = nullptr;
    float a = 0.0f, q = 0.0f;
    float* state = nullptr;
};

void preFilterChain (const PreFilterChain& c, int from, int length) noexcept
{
    float s = *c.state;
    for (int n = from; n < length; ++n)
    {
        const float l = c.x[n];
        s += (l - s) * c.a;
        c.x[n] = l + (s - l) * c.q;
    }
    *c.state = s;
}

// Four chains side by side, four samples at a time transposed into one register per sample:
// each lane does exactly the scalar chain's arithmetic, the chains' recursions overlap.
void preFilterFour (const PreFilterChain* c, int length) noexcept
{
    int n = 0;
#if defined(__SSE2__)
    const __m128 a = _mm_setr_ps (c[0].a, c[1].a, c[2].a, c[3].a);
    const __m128 q = _mm_setr_ps (c[0].q, c[1].q, c[2].q, c[3].q);
    __m128 s = _mm_setr_ps (*c[0].state, *c[1].state, *c[2].state, *c[3].state);
    for (; n + 4 <= length; n += 4)
    {
        __m128 r0 = _mm_loadu_ps (c[0].x + n), r1 = _mm_loadu_ps (c[1].x + n);
        __m128 r2 = _mm_loadu_ps (c[2].x + n), r3 = _mm_loadu_ps (c[3].x + n);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        __m128* rows[4] = {&r0, &r1, &r2, &r3};
        for (auto* row : rows)
        {
            const __m128 l = *row;
            s = _mm_add_ps (s, _mm_mul_ps (_mm_sub_ps (l, s), a));
            *row = _mm_add_ps (l, _mm_mul_ps (_mm_sub_ps (s, l), q));
        }
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (c[0].x + n, r0);
        _mm_storeu_ps (c[1].x + n, r1);
        _mm_storeu_ps (c[2].x + n, r2);
        _mm_storeu_ps (c[3].x + n, r3);
    }
    float lanes[4];
    _mm_storeu_ps (lanes, s);
    for (int j = 0; j < 4; ++j)
        *c[j].state = lanes[j];
#endif
    for (int j = 0; j < 4; ++j)
        preFilterChain (c[j], n, length);
}

// The pre-filters of count steady oscillators (both channels), four chains at a time; a
// group short of four is filled with chains over a scratch stretch nobody reads.
void preFilterSideBySide (VantorelVoice::SteadyPost* s, int count, int length) noexcept
{
    PreFilterChain chains[8];
    int total = 0;
    for (int j = 0; j < count; ++j)
        for (int c = 0; c < 2; ++c)
            chains[total++] = {c == 0 ? s[j].left : s[j].right, s[j].coefficient, s[j].mix, &s[j].state[c]};

    float spare[VantorelVoice::chunkSize]{};
    float spareState = 0.0f;
    for (int first = 0; first < total; first += 4)
    {
        PreFilterChain group[4];
        for (int j = 0; j < 4; ++j)
            group[j] = first + j < total ? chains[first + j] : PreFilterChain{spare, 0.0f, 0.0f, &spareState};
        preFilterFour (group, length);
    }
}
} // namespace

void VantorelVoice::steadyPostStages (SteadyPost* steady, int count, int length) noexcept
{
    SteadyPost together[3];
    int filterCount = 0;
    for (int j = 0; j < count; ++j)
        if (steady[j].mix > 0.0f)
            together[filterCount++] = steady[j];

    preFilterSideBySide (together, filterCount, length);

    for (int j = 0; j < filterCount; ++j)
    {
        auto& p = post[together[j].oscillator];
        p.preFilter[0] = together[j].state[0];
        p.preFilter[1] = together[j].state[1];
    }

    for (int j = 0; j < count; ++j)
    {
        auto& p = post[steady[j].oscillator];
        const float w = steady[j].pan;
        if (w != p.lastPan)
        {
            p.panGains[0] = std::cos (w * pi * 0.5f) * 1.41421f;
            p.panGains[1] = std::sin (w * pi * 0.5f) * 1.41421f;
            p.lastPan = w;
        }
        const float gl = p.panGains[0], gr = p.panGains[1];
        float* left = steady[j].left;
        float* right = steady[j].right;
        for (int n = 0; n < length; ++n)
        {
            left[n] *= gl;
            right[n] *= gr;
        }
    }
}

bool VantorelVoice::oscillatorPostStages (int i, int length, SteadyPost& steady) noexcept
{
    auto& chunk = *area;
    const auto& o = engine->oscillators[i];
    const auto& d = dest.oscillators[i];
    auto& p = post[i];
    const float sr = (float)rate();

    if (!oscBlock[i].on)
    {
        std::fill (chunk.left[i], chunk.left[i] + length, 0.0f);
        std::fill (chunk.right[i], chunk.right[i] + length, 0.0f);
        return false;
    }

    float* mix = chunk.scratch[0];
    float* cutoff = chunk.scratch[1];
    float* pan = chunk.scratch[2];
    const bool dMix = modulatedChunk (d.filterMix, o.filterMix, 0.0f, readInSourceStage, mix);
    const bool dCutoff = modulatedChunk (d.filterCutoff, o.filterCutoff, 1.0f, readInSourceStage, cutoff);
    const bool dPan = modulatedChunk (d.pan, o.pan, 0.5f, readInSourceStage, pan);

    auto coefficientFor = [sr] (float c)
    {
        const float f = std::min (20.0f * std::pow (900.0f, c), 18000.0f);
        return 1.0f - std::exp (-twoPiF * f / sr);
    };
    const float constantCoefficient = dCutoff ? 0.0f : coefficientFor (cutoff[0]);

    float* left = chunk.left[i];
    float* right = chunk.right[i];
    const float* level = chunk.level[i];
    const float split = oscBlock[i].split;

    // The common case, everything audible and steady, runs as plain loops.
    int audible = 0;
    for (int n = 0; n < length; ++n)
        audible += level[n] > 1.0e-4f ? 1 : 0;
    const bool allAudible = audible == length;

    if (allAudible && split <= 0.0f && !dMix && !dCutoff && !dPan)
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
        p.splitBlock = splitPool.claim();
        if (p.splitBlock < 0)
            return; // the pool is exhausted: unsplit this sample, try again on the next
        p.split = splitPool.blockAsFloats (p.splitBlock);
        p.splitWrite = 0;
    }

    const float sr = (float)rate();
    const float target = oscBlock[i].split;
    p.splitAmount += (target - p.splitAmount) * 0.0015f;
    const float depthScale = std::sqrt (std::max (p.splitAmount, 0.0f));

    const float f0 = oscillators[i].increment[0];
    if (f0 != p.splitFundamental)
    {
        for (int l = 0; l < 7; ++l)
            p.splitCoefficients[l] = std::tan (pi * std::clamp (f0 * splitCrossovers[l], 1.0e-5f, 0.49f));
        p.splitFundamental = f0;
    }

    float x[2] = {left, right};
    float bands[8][2];
    for (int l = 0; l < 7; ++l)
    {
        const float g = p.splitCoefficients[l];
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
        ring[p.splitWrite] = mid;

        if (band == 0)
        {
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
        const float leftDelay = (s1 + 1.0f) * depth + base + std::max (skew, 0.0f);
        const float rightDelay = (s2 + 1.0f) * depth + base + std::max (-skew, 0.0f);
        const float pn = std::clamp ((s1 * 0.25f + splitPans[l]) * depthScale, -1.0f, 1.0f);
        outLeft += (1.0f - pn) * readRing (ring, p.splitWrite, leftDelay * msToSamples) + side;
        outRight += (1.0f + pn) * readRing (ring, p.splitWrite, rightDelay * msToSamples) - side;
    }

    p.splitWrite = (p.splitWrite + 1) & (splitRingLength - 1);
    left = outLeft;
    right = outRight;
}

//==============================================================================
void VantorelVoice::renderSub (int length) noexcept
{
    auto& chunk = *area;
    if (!sub.on || !(sub.level > 1.0e-4f))
        return;

    float* q = chunk.scratch[0];
    const bool dq = modulatedChunk (dest.subVel, engine->subVel, 1.0f, readInSourceStage, q);
    const float vel = clamp01 (curvedVelocity);
    const float* env = &chunk.envelope[subEnvelopeSlot][1];
    const float base = sub.level * subZoneGain;

    for (int n = 0; n < length; ++n)
    {
        const float step = chunk.glide[n] * sub.increment *
                           (chunk.pitchDeviates ? std::exp2 (chunk.pitchDeviation[n]) : 1.0f);
        const float qn = dq ? q[n] : q[0];
        const float g = base * env[n] * (1.0f - qn + vel * qn);
        blockPeak = std::max (blockPeak, std::abs (g));

        float l, r;
        sub.render (step, l, r);
        l *= g;
        r *= g;
        if (l != 0.0f || r != 0.0f)
            routeSource (sourceSub, n, l, r);
        sub.advance (step);
    }
}

void VantorelVoice::renderNoise (int length) noexcept
{
    auto& chunk = *area;
    const float sr = (float)rate();
    const float vel = clamp01 (curvedVelocity);
    const double bpm = engine->tempo != nullptr ? engine->tempo->load (std::memory_order_relaxed) : 120.0;
    const int slots[3] = {sourceNoise1, sourceNoise2, sourceNoise3};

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
            return std::pow (2000.0f, y) * 0.25f;
        };
        const float constantClock = dRate || oneShot ? 0.0f : clockRate (rate[0]);
        const float* env = &chunk.envelope[firstNoiseEnvelopeSlot + i][1];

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

        for (int n = 0; n < length; ++n)
        {
            if (noiseClock[i] <= 0.0)
            {
                if (percussive)
                    layer.startHit (sr);
                noiseClock[i] = 1.0;
            }
            else
                layer.decayHit();

            if (!oneShot)
                noiseClock[i] -=
                    (double)((dRate ? clockRate (rate[n]) : constantClock) / std::max (sr, 1.0f));

            const float qn = dq ? q[n] : q[0];
            const float g =
                env[n] * (dLevel ? level[n] : level[0]) * noiseZoneGain[i] * (1.0f - qn + vel * qn);
            blockPeak = std::max (blockPeak, std::abs (g));
            if (!(g > 1.0e-4f))
                continue;

            if (dFreq)
                layer.setPitchValue (freq[n]);

            const float x0 = layer.sample (0, noiseRandom.nextBipolar(), sr);
            const float left = x0 * g;
            float right = left;
            if (width > 1.0e-4f)
            {
                const float x1 = layer.sample (1, noiseRandom.nextBipolar(), sr);
                right = (x1 * widthGain + x0 * (1.0f - width)) * g;
            }
            routeSource (slots[i], n, left, right);
        }
    }

    runQuietNoise (quiet, quietCount, length);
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
