/*
 * Sets up a voice's sound sources for a block and then renders its three oscillators over a
 * stretch of samples. The set-up copies the block's choices into the voice and computes zone
 * gains, tracker values, glide and oscillator pitch, using setupMemo to skip work whose inputs
 * have not changed. renderOscillators then builds levels and inputs per oscillator, runs the
 * wavetable oscillators and passes their output to routeOscillators. The rendering methods share
 * the buffers behind area, whose scratch rows are reused from one step to the next.
 * configureOscillators has to run with isStart before the first rendering of a note, because that
 * call fills the per-oscillator choices the rendering reads.
 */
#include "engine/voice/VantorelVoice.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/CurvePointAccess.h"
#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/VoiceRouteSource.h"
#include "engine/voice/VoiceStageHelpers.h"
#include "engine/wavetables/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>

#include "engine/core/SimdLayer.h"

// The voice's source set-up (oscillators, key trackers, zone gains, glide) and the per-sample
// oscillator work over one stretch of samples.

namespace vantorel
{
using namespace simd;

using namespace voicestages;

namespace
{
// The level above which an oscillator's sample is heard (the post stages' test).
constexpr float audibleLevel = 1.0e-4f;

inline float semitonesFromPitch (float value) noexcept
{
    return (clamp01 (value) * 20198.0f - 10099.0f) / 100.0f;
}

// Whether any value of the stretch differs from the first (a NaN first value counts as moving).
inline bool anyDiffers (const float* x, int length) noexcept
{
    int n = 0;
    bool moves = false;
#if VANTOREL_SSE2_BUILD
    // x[0] is read before the length is looked at, so the stretch must hold at least one sample.
    const F4 first = F4::splat (x[0]);
    F4 differs = F4::zero();
    for (; n + 4 <= length; n += 4)
        differs |= (F4::loadu (x + n) != first);
    // One differing lane in any group of four is enough. The scalar loop below then covers the up
    // to three samples left over, or the whole stretch in a build without SSE2.
    moves = movemask (differs) != 0;
#endif
    for (; n < length; ++n)
        moves = moves || x[n] != x[0];
    return moves;
}

// out[n] = gain x envelope[n] x velocity scale, and the peak of start and |out[n]|.
inline float steadyLevel (const float* envelope, float gain, float velocityScale, float* out, int length,
                          float start) noexcept
{
    for (int n = 0; n < length; ++n)
        out[n] = gain * envelope[n] * velocityScale;
    return peakMagnitude (out, length, start);
}

#if VANTOREL_WIDE_BUILD
// steadyLevel in one pass, eight samples to a register: the same products, and the same peak
// (a maximum does not depend on the order of its terms; NaNs are passed over as peakMagnitude
// passes them). audible: every level is above the audibility threshold (a NaN is not).
VANTOREL_WIDE float steadyLevelWide (const float* envelope, float gain, float velocityScale,
                                                        float* out, int length, float start, bool& audible) noexcept
{
    const F8 g = F8::splat (gain), v = F8::splat (velocityScale);
    const F8 signBits = F8::splat (-0.0f), threshold = F8::splat (audibleLevel);
    // Starting all the lanes at the incoming peak means the folded result cannot fall below it,
    // even when the stretch is too short for one group of eight.
    F8 lanes = F8::splat (start);
    // All bits set is the neutral value for the AND in the loop, and one failed comparison clears
    // its lane for the rest of the stretch. Below eight samples the mask stays full and the scalar
    // tail alone decides.
    F8 above = I8::splat (-1).asFloats();
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        const F8 x = g * F8::loadu (envelope + n) * v;
        x.storeu (out + n);
        lanes = max (andNot (signBits, x), lanes);
        // This comparison is signed while the peak uses magnitudes: a level of -0.5 raises the
        // peak but does not count as audible.
        above &= (x > threshold);
    }
    float eight[8];
    lanes.storeu (eight);
    float peak = start;
    for (const float e : eight)
        peak = std::max (peak, e);
    audible = movemask (above) == 0xFF;
    for (; n < length; ++n)
    {
        out[n] = gain * envelope[n] * velocityScale;
        peak = std::max (peak, std::abs (out[n]));
        audible = audible && out[n] > audibleLevel;
    }
    return peak;
}
#endif
} // namespace

//==============================================================================
void VantorelVoice::updateZoneGains (const VoiceBlockValues& values, std::uint64_t stamp) noexcept
{
    // Key and velocity change only at a note's start, which takes the gains afresh (stamp 0).
    if (stamp != 0 && stamp == setupMemo.zoneStamp && blockReuseOn())
        return;
    // The stamp is stored even when it is 0, so the block after a note's start computes the gains
    // again before reuse can set in.
    setupMemo.zoneStamp = stamp;

    const float key = clamp01 ((float)noteNumber / 127.0f);
    const float vel = clamp01 (curvedVelocity);
    // Both bounds are inclusive and the gain is all or nothing, without a fade at the edges. Note
    // 64 gives key 64 / 127 = 0.504, which passes a zone of 0.25..0.75. A zone whose low bound
    // lies above its high bound matches nothing and gives 0.
    const auto zone = [key, vel] (const VoiceBlockValues::Zone& z)
    { return z.keyLow <= key && key <= z.keyHigh && z.velLow <= vel && vel <= z.velHigh ? 1.0f : 0.0f; };

    for (int i = 0; i < 3; ++i)
    {
        oscZoneGain[i] = zone (values.oscillatorZones[i]);
        noiseZoneGain[i] = zone (values.noiseZones[i]);
    }
    subZoneGain = zone (values.subZone);
}

// Each tracker takes a 0..1 source value, bends it through its point curve, turns it bipolar
// unless told otherwise, and scales it by its level. The trackers run in index order, and that
// order matters because a later level may depend on an earlier result.
void VantorelVoice::updateTrackers (const VoiceBlockValues& values) noexcept
{
    const bool gate = isSounding();
    for (int i = 0; i < 4; ++i)
    {
        const auto& t = engine->trackers[i];
        const auto& r = values.trackers[i];

        float value;
        switch (r.source)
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
            // Any source number without a case of its own falls back to the key, scaled so that
            // note 127 gives 1.
            value = (float)noteNumber / 127.0f;
            break;
        }
        value = clamp01 (value);

        // The acquire load makes point writes visible that came before a release store of the
        // count. The cap of 64 bounds the indices used below, and missing points or a count below
        // 1 leave the source value unshaped.
        const int count = t.points != nullptr && t.pointCount != nullptr
                              ? std::min (t.pointCount->load (std::memory_order_acquire), 64)
                              : 0;
        if (count == 1)
            value = loadRelaxed (t.points[0].y);
        else if (count >= 2)
        {
            // Finds the right-hand end of the segment holding the value, which relies on points
            // sorted by x. The search stops at the last point, so j - 1 and j are both valid
            // indices even when the value lies beyond the curve.
            int j = 1;
            while (j < count - 1 && loadRelaxed (t.points[j].x) < value)
                ++j;
            const auto a = loadPointRelaxed (t.points[j - 1]);
            const auto b = loadPointRelaxed (t.points[j]);
            // The width floor avoids a division by zero when two points share an x, and the clamp
            // holds the end values outside the curve. With points (0, 0) and (0.5, 1) a value of
            // 0.25 gives f = 0.5, which is then shaped by the right-hand point's curve.
            const float f = std::clamp ((value - a.x) / std::max (b.x - a.x, 1.0e-4f), 0.0f, 1.0f);
            value = a.y + (b.y - a.y) * shapeCurve (f, b.curve);
        }

        // Spreads 0..1 over -1..1, so a value of 0.25 becomes -0.5 and, at level 0.8, the tracker
        // is set to -0.4.
        float polar = 2.0f * value - 1.0f;
        if (r.unipolar)
            polar = value;

        // A level the voice's own routes move reads the trackers set so far.
        const int d = dest.trackerLevel[i];
        const float level = modulation.routeFlags (d) == 0
                                ? r.level
                                : clamp01 (modulation.cachedValue (d, t.level, 1.0f) + modulationOffset (d, -1));
        modulation.setTrackerValue (i, level * polar);
    }
}

// Returns the factor on the note's frequency at a given age, moving from the start frequency
// towards 1. The interpolation is linear in frequency, not in pitch: going from 220 to 440 Hz,
// halfway through a straight curve is 330 Hz, a ratio of 0.75.
float VantorelVoice::glideRatio (float age, float amount) const noexcept
{
    // The tests are written negated so that a NaN also ends here with no glide. They also keep the
    // division by noteFrequency at the end away from zero.
    if (!(amount > 0.001f) || !(glideStartFrequency > 0.0f) || !(noteFrequency > 0.0f))
        return 1.0f;
    if (!(switchOn (engine->portaAlways) || glideThisNote))
        return 1.0f;

    // The glide time is exponential in the amount: 0.5 gives 100 ms and 1 gives 10 seconds.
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
float VantorelVoice::pitchEnvelopeOctaves (int i, float t) const noexcept
{
    const auto& b = oscBlock[i];
    // configureOscillators and pitchFactors use this same threshold to decide whether an envelope
    // exists. The three must agree, or a block could be reused while its pitch is still moving.
    if (std::abs (b.pitchEnvCents) < 0.001f)
        return 0.0f;

    float shape;
    // With an attack of 0 this test fails from t = 0 on, so the division by the attack time is not
    // reached.
    if (t < b.pitchEnvAttack)
        shape = t / b.pitchEnvAttack;
    else
        shape = std::pow (1.0f - clamp01 ((t - b.pitchEnvAttack) / b.pitchEnvDecay), b.pitchEnvCurve + 0.5f);
    // Cents to octaves. For 1200 cents, attack 0.1, decay 0.4 and curve 0.5, t = 0.3 is halfway
    // through the decay: the shape is 0.5 to the power 1, which gives half an octave.
    return b.pitchEnvCents * shape / 1200.0f;
}

// Copies the choices into the voice so that the rendering methods can read them without the
// block's values at hand. The pitch envelope settings in oscBlock are also what
// configureOscillators tests after this call.
void VantorelVoice::prepareBlockChoices (const VoiceBlockValues& values) noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        oscBlock[i] = values.oscillatorBlocks[i];
        xmodSource[i] = values.xmodSource[i];
        morphType[i] = values.morphType[i];
    }
    oscSubSampleLimit = values.subSampleLimit;
    oscHardSync = values.hardSync;
}

void VantorelVoice::configureOscillators (float frequency, float sampleRate, float pitchModulation,
                                          bool isStart, bool resetPhases, const VoiceBlockValues& values,
                                          std::uint64_t stamp) noexcept
{
    using blockvalues::sameBits;
    // This has to come first, since the pitch envelope test below reads oscBlock and would
    // otherwise see the previous note's settings.
    if (isStart)
        prepareBlockChoices (values);

    auto& memo = setupMemo;
    const bool reuse = blockReuseOn();
    // The bend range parameter spans 2 to 24 semitones at full wheel, expressed here in octaves. A
    // range of 0 with the wheel at 1 gives 2 / 12 = 0.167 octaves, a factor of about 1.122.
    const float bend = (2.0f + 22.0f * values.bendRange) * pitchWheel / 12.0f;
    const float octaves = bend + pitchModulation;
    if (!reuse || !memo.factorValid || !sameBits (octaves, memo.factorOctaves))
    {
        memo.factor = std::exp2 (octaves);
        memo.factorOctaves = octaves;
        memo.factorValid = true;
    }
    const float factor = memo.factor;

    // The same values at the same pitch after a block whose steps nothing moved (no pitch per
    // sample) and without a pitch envelope: every step below would leave what is there.
    const bool pitchEnvelope = std::abs (oscBlock[0].pitchEnvCents) >= 0.001f ||
                               std::abs (oscBlock[1].pitchEnvCents) >= 0.001f ||
                               std::abs (oscBlock[2].pitchEnvCents) >= 0.001f;
    const bool steady = reuse && !isStart && stamp != 0 && memo.oscillatorStamp == stamp && !pitchPerSample &&
                        !pitchEnvelope && sameBits (frequency, memo.steadyFrequency) &&
                        sameBits (octaves, memo.steadyOctaves) && sameBits (sampleRate, memo.steadyRate);
    if (steady)
        return;
    // A start stores 0, which the steady test rejects, so the first block after a note's start
    // goes through the full set-up even if its values are the same.
    memo.oscillatorStamp = isStart ? 0 : stamp;
    memo.steadyFrequency = frequency;
    memo.steadyOctaves = octaves;
    memo.steadyRate = sampleRate;

    for (int i = 0; i < 3; ++i)
    {
        const auto& v = values.oscillators[i];
        auto& osc = oscillators[i];

        osc.setStartPhase (v.startPhase, isStart, sampleRate);
        // A fixed oscillator replaces the key's frequency with 440 Hz but still applies its own
        // ratio. Bend and modulation reach it too, through the factor given to setIncrements.
        oscFrequency[i] = (v.fixed ? 440.0f : frequency) * v.pitchRatio;

        // exp2 (0) is 1: most oscillators have no pitch envelope.
        const float envelopeOctaves = isStart ? 0.0f : pitchEnvelopeOctaves (i, noteAge);
        const float pitchEnvelopeFactor = envelopeOctaves == 0.0f ? 1.0f : std::exp2 (envelopeOctaves);

        osc.waveIndex = v.waveIndex;

        // The same settings at the same frequency and layout leave the unison as it is.
        const auto& u = v.unison;
        // The counts held by the oscillator are checked as well as the remembered settings, with
        // the same clamping limits, so a layout that no longer matches the settings is configured
        // again.
        const bool unchanged = reuse && !isStart && memo.unisonValid[i] && blockvalues::sameUnison (u, memo.unison[i]) &&
                               sameBits (oscFrequency[i], memo.unisonFrequency[i]) &&
                               sameBits (sampleRate, memo.unisonRate[i]) &&
                               osc.unisonCount == std::clamp (u.voices, 1, maxUnisonVoices) &&
                               osc.layerCount == std::clamp (u.layers, 1, maxUnisonLayers);
        if (!unchanged)
        {
            // Only a start that resets phases passes 0 in place of the present voice and layer
            // counts. A start that keeps its phases passes the counts as they are.
            const bool restart = isStart && resetPhases;
            osc.configureUnison (u, restart ? 0 : osc.unisonCount, restart ? 0 : osc.layerCount, oscFrequency[i],
                                 sampleRate, unisonRandom, oscillatorRandom);
            memo.unison[i] = u;
            memo.unisonFrequency[i] = oscFrequency[i];
            memo.unisonRate[i] = sampleRate;
            memo.unisonValid[i] = true;
        }
        // Runs even when the unison was left alone, because the bend factor and the envelope
        // factor can change while the unison settings and base frequency do not.
        osc.setIncrements (factor, oscFrequency[i], sampleRate, pitchEnvelopeFactor);

        if (isStart)
            osc.lastLeft = osc.lastRight = 0.0f;
    }

    // Sub-oscillator.
    const auto& s = values.sub;
    // The sub-oscillator depends on the note number and on the combined bend and modulation in
    // octaves, so both are part of its memo. It takes no part in the oscillators' pitch envelopes.
    const bool subUnchanged = reuse && !isStart && memo.subValid && blockvalues::sameSub (s, memo.sub) &&
                              memo.subNote == noteNumber && sameBits (frequency, memo.subFrequency) &&
                              sameBits (octaves, memo.subBend) && sameBits (sampleRate, memo.subRate) &&
                              sub.count == std::clamp (s.count, 1, maxSubVoices);
    if (!subUnchanged)
    {
        sub.configure (s, noteNumber, frequency, octaves, sampleRate, isStart, oscillatorRandom);
        memo.sub = s;
        memo.subNote = noteNumber;
        memo.subFrequency = frequency;
        memo.subBend = octaves;
        memo.subRate = sampleRate;
        memo.subValid = true;
    }
}

//==============================================================================
void VantorelVoice::holdLevelRow (int oscillator, float level, int length) noexcept
{
    // levelRowHeld counts the leading samples of the row already known to equal levelRowValue.
    // With 16 held at the same level, a stretch of 32 writes samples 16 to 31 and one of 8 writes
    // nothing. Code that writes other values into the row must set the count to 0, as
    // oscillatorLevels does.
    auto& chunk = *area;
    int& held = chunk.levelRowHeld[oscillator];
    if (!blockvalues::sameBits (chunk.levelRowValue[oscillator], level) || !blockReuseOn())
    {
        held = 0;
        chunk.levelRowValue[oscillator] = level;
    }
    if (held < length)
    {
        float* row = chunk.level[oscillator];
        std::fill (row + held, row + length, level);
        held = length;
    }
}

// Sets flags for the oscillators that serve as modulation sources and does not clear the others,
// so the array must arrive zeroed. The result tells renderOscillators whether it has to interleave
// the oscillators sample by sample.
bool VantorelVoice::markCrossModulators (bool (&modulates)[3]) noexcept
{
    bool coupled = false;
    for (int i = 0; i < 3; ++i)
    {
        const auto& b = oscBlock[i];
        if (b.xmodFrom >= 0)
        {
            const auto& o = engine->oscillators[i];
            // An active route counts even when the present depth is 0, since it may raise the
            // depth within the stretch.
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
    return coupled;
}

// Fills the oscillator's level row and raises blockPeak. Returns 1 if every sample is known to be
// audible, 0 if that is known not to hold, and -1 if this was not determined. In the wide path 0
// may still leave some samples audible.
int VantorelVoice::oscillatorLevels (int i, int length, float vel, [[maybe_unused]] bool wide) noexcept
{
    // Level: parameter x zone x envelope x velocity scale.
    auto& chunk = *area;
    const auto& o = engine->oscillators[i];
    const auto& d = dest.oscillators[i];
    const auto& b = oscBlock[i];
    int levelsAudible = -1;
    float* level = chunk.level[i];
    const int envelopeSlot = firstOscEnvelopeSlot + i;
    if (!b.on)
        holdLevelRow (i, 0.0f, length);
    else
    {
        float* q = chunk.scratch[0];
        float* lv = chunk.scratch[1];
        const bool dq = modulatedChunk (d.vel, o.vel, 1.0f, readInSourceStage, q);
        const bool dl = modulatedChunk (d.level, o.level, 0.0f, readInSourceStage, lv);
        // The envelope row is read one element in, so the envelope value for sample n sits at
        // index n + 1.
        const float* env = &chunk.envelope[firstOscEnvelopeSlot + i][1];
        const float zone = oscZoneGain[i];
        float* __restrict out = level;
        if (!dq && !dl && chunk.envelopeRowHeld[envelopeSlot] >= length)
        {
            // A parked envelope: every sample has the same level, and the peak of one value.
            const float gain = lv[0] * zone, velocityScale = 1.0f - q[0] + vel * q[0];
            const float x = gain * chunk.envelopeRowLevel[envelopeSlot] * velocityScale;
            holdLevelRow (i, x, length);
            // Written as a comparison so that a NaN level leaves the peak as it was.
            blockPeak = std::abs (x) > blockPeak ? std::abs (x) : blockPeak;
            levelsAudible = x > audibleLevel ? 1 : 0;
        }
        else if (!dq && !dl)
        {
            // Both steady: the same products, their constant factors taken once.
            const float gain = lv[0] * zone, velocityScale = 1.0f - q[0] + vel * q[0];
            // The row is about to receive varying values. Without this reset, a later holdLevelRow
            // with the old level would take them for held ones and skip its fill.
            chunk.levelRowHeld[i] = 0;
#if VANTOREL_WIDE_BUILD
            if (wide)
            {
                bool audible = false;
                blockPeak = steadyLevelWide (env, gain, velocityScale, out, length, blockPeak, audible);
                levelsAudible = audible ? 1 : 0;
            }
            else
#endif
                blockPeak = steadyLevel (env, gain, velocityScale, out, length, blockPeak);
        }
        else
        {
            chunk.levelRowHeld[i] = 0;
            if (!dq)
                std::fill (q + 1, q + length, q[0]);
            // A steady value is written at index 0 only, so it is spread here to let the loop read
            // both inputs per sample.
            if (!dl)
                std::fill (lv + 1, lv + length, lv[0]);
            const float* __restrict qs = q;
            const float* __restrict lvs = lv;
            for (int n = 0; n < length; ++n)
                out[n] = lvs[n] * zone * env[n] * (1.0f - qs[n] + vel * qs[n]);
            blockPeak = peakMagnitude (level, length, blockPeak);
        }
    }
    return levelsAudible;
}

// Produces the pitch factor per sample from the shared deviation, the oscillator's envelope and
// its own route. The first oscillator without an envelope or route of its own computes the common
// row, and later ones point at that row instead of repeating the exp2 calls. The common row must
// therefore stay unchanged until the stretch is rendered.
void VantorelVoice::pitchFactors (int i, int length, const float* semitones, SharedPitch& shared,
                                  OscillatorRenderInputs& in) noexcept
{
    auto& chunk = *area;
    const bool envelope = std::abs (oscBlock[i].pitchEnvCents) >= 0.001f;
    const bool own = envelope || semitones != nullptr;
    if (!own && shared.factors != nullptr)
    {
        in.pitchFactor = shared.factors;
        in.pitchOnes = shared.ones;
        return;
    }

    // The exponents first, then 2 to the power of those that are not 0 (a sum of +0 and -0 parts
    // gives 1 either way).
    float* __restrict factor = chunk.pitchFactor[i];
    const float* __restrict deviation = chunk.pitchDeviation;
    // A deviation already known to be zero for the whole stretch makes the factors 1 without a
    // scan, provided the oscillator adds nothing of its own.
    bool ones = !own && chunk.deviationZeros >= length;
    if (!ones)
    {
        if (envelope)
            for (int n = 0; n < length; ++n)
                factor[n] = pitchEnvelopeOctaves (i, chunk.age[n]) + deviation[n];
        else
            for (int n = 0; n < length; ++n)
                factor[n] = 0.0f + deviation[n];
        // Semitones become octaves before they are added, so 7 semitones on a zero deviation give
        // 0.583 and a factor of about 1.498.
        if (semitones != nullptr)
            for (int n = 0; n < length; ++n)
                factor[n] += semitones[n] / 12.0f;
        int moving = 0;
        for (int n = 0; n < length; ++n)
            moving |= factor[n] != 0.0f ? 1 : 0;
        ones = moving == 0;
        if (!ones)
            for (int n = 0; n < length; ++n)
                factor[n] = factor[n] == 0.0f ? 1.0f : std::exp2 (factor[n]);
    }
    if (ones)
        std::fill (factor, factor + length, 1.0f);

    in.pitchFactor = factor;
    in.pitchOnes = ones;
    if (!own)
    {
        shared.factors = factor;
        shared.ones = ones;
    }
}

void VantorelVoice::skippedOscillatorInputs (int i, int length, float* level, SharedPitch& shared,
                                             OscillatorRenderInputs& in) noexcept
{
    // Nothing reads this oscillator: its phases run on, nothing else is needed.
    auto& chunk = *area;
    const auto& b = oscBlock[i];
    const bool hardSync = oscHardSync;
    in.level = level;
    in.glide = chunk.glide;
    in.polarity = b.polarity;
    in.declickRate = declickRate;
    in.declickDecay = declickDecay;
    in.xmodFrom = nullptr;
    in.pitchFactor = nullptr;
    // The pitch still matters for a silent oscillator, because its phases must be where they would
    // have been when it is heard again.
    if (pitchPerSample)
        pitchFactors (i, length, nullptr, shared, in);
    // Sync is kept up for switched-off oscillators as well, so the first can go on driving the
    // second without being heard itself.
    in.recordSync = i == 0 && hardSync ? chunk.sync : nullptr;
    in.applySync = i == 1 && hardSync ? chunk.sync : nullptr;
}

// Takes the values that stay put for unrouted destinations once, so that the stages need not read
// them again. The fallbacks have to match those in oscillatorInputs, or a parameter would change
// value according to which path reads it.
void VantorelVoice::readOscillatorStage (OscillatorStageReads& reads) noexcept
{
    // As modulatedChunk and the stages read them for an unrouted destination.
    const float sr = (float)rate();
    reads.rate = sr;
    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        const auto& d = dest.oscillators[i];
        auto& r = reads.oscillators[i];
        const auto read = [this] (int destination, ParamPtr source, float fallback)
        { return clamp01 (modulation.cachedValue (destination, source, fallback)); };
        // A set bit means that no route is active and the stored value can stand for the whole
        // stretch. For routed destinations the bit is clear and readers must take the modulated
        // path.
        const auto bit = [this] (int destination, std::uint8_t b)
        { return modulation.isActive (destination) ? 0 : (int)b; };
        r.unrouted = (std::uint8_t)(bit (d.filterMix, OscillatorStageReads::mixBit) |
                                    bit (d.filterCutoff, OscillatorStageReads::cutoffBit) |
                                    bit (d.pan, OscillatorStageReads::panBit) |
                                    bit (d.position, OscillatorStageReads::positionBit) |
                                    bit (d.morph, OscillatorStageReads::morphBit) |
                                    bit (d.morphRate, OscillatorStageReads::rateBit) |
                                    bit (d.morphWidth, OscillatorStageReads::widthBit));
        r.mix = read (d.filterMix, o.filterMix, 0.0f);
        r.cutoff = read (d.filterCutoff, o.filterCutoff, 1.0f);
        r.pan = read (d.pan, o.pan, 0.5f);
        r.position = read (d.position, o.position, 0.5f);
        r.morph = read (d.morph, o.morphAmount, 0.0f);
        // The rate is exponential, from 0.5 / sr at 0 to 4000 / sr at 1 per sample. The sample
        // rate is part of the result, which is why it is stored beside the values and compared
        // before use.
        r.rateStep = std::pow (8000.0f, read (d.morphRate, o.morphRate, 0.0f)) * 0.5f / sr;
        const float width = read (d.morphWidth, o.morphWidth, 0.0f);
        r.widthSquared = width * width;
    }
}

void VantorelVoice::oscillatorInputs (int i, int length, float sr, bool steadyGlide, float* level,
                                      SharedPitch& shared, OscillatorRenderInputs& in) noexcept
{
    auto& chunk = *area;
    const auto& o = engine->oscillators[i];
    const auto& d = dest.oscillators[i];
    const auto& b = oscBlock[i];
    const int limit = oscSubSampleLimit;
    const bool hardSync = oscHardSync;
    // Values that hold still are written at [0] only, and spread over the stretch only when
    // another one moves: the general path reads them per sample, the plain-read path once.
    float* position = chunk.position[i];
    float* amount = chunk.morphAmount[i];
    float* step = chunk.morphRate[i];
    float* width = chunk.morphWidth[i];
    const auto& reads = stageReads().oscillators[i];
    const bool movingPosition =
        stageChunk (reads, OscillatorStageReads::positionBit, reads.position, d.position, o.position, 0.5f, position);
    const bool movingMorph =
        stageChunk (reads, OscillatorStageReads::morphBit, reads.morph, d.morph, o.morphAmount, 0.0f, amount);
    bool movingRate = false, movingWidth = false;

    const int type = morphType[i];
    step[0] = 0.0f;
    if (morphTypeUsesRate (type))
    {
        // The pass's step holds for the rate it was taken at.
        if ((reads.unrouted & OscillatorStageReads::rateBit) != 0 && sameBits (stageReads().rate, sr))
            step[0] = reads.rateStep;
        else
        {
            movingRate = modulatedChunk (d.morphRate, o.morphRate, 0.0f, readInSourceStage, step);
            // Converts the raw parameter in place with the same formula as readOscillatorStage.
            // When the rate is still, just index 0 holds a value, so only that one is converted.
            for (int n = 0; n < (movingRate ? length : 1); ++n)
                step[n] = std::pow (8000.0f, step[n]) * 0.5f / sr;
        }
    }
    width[0] = 0.0f;
    if (morphTypeIsAmplitudeMorph (type))
    {
        if ((reads.unrouted & OscillatorStageReads::widthBit) != 0)
            width[0] = reads.widthSquared;
        else
        {
            movingWidth = modulatedChunk (d.morphWidth, o.morphWidth, 0.0f, readInSourceStage, width);
            for (int n = 0; n < (movingWidth ? length : 1); ++n)
                width[n] *= width[n];
        }
    }

    // The two flags differ in reach: steady covers position and morph amount, while held also
    // requires the morph rate and width to stand still. When held is true the rows are valid at
    // index 0 only.
    in.steady = !movingPosition && !movingMorph;
    in.held = in.steady && !movingRate && !movingWidth;
    if (!in.held)
    {
        // The two arrays are matched by index, so their order must stay the same.
        const bool moving[] = {movingPosition, movingMorph, movingRate, movingWidth};
        float* values[] = {position, amount, step, width};
        for (int v = 0; v < 4; ++v)
            if (!moving[v])
                std::fill (values[v] + 1, values[v] + length, values[v][0]);
    }

    in.xmodFrom = nullptr;
    if (b.xmodFrom >= 0)
    {
        float* depth = chunk.xmodDepth[i];
        // Depth is spread over the whole stretch even when it is steady, unlike the rows above,
        // which stay at index 0 while everything holds.
        if (!modulatedChunk (d.xmodDepth, o.xmodDepth, 0.0f, readInSourceStage, depth))
            std::fill (depth + 1, depth + length, depth[0]);
        in.xmodFrom = &oscillators[b.xmodFrom];
        in.xmodDepth = chunk.xmodDepth[i];
    }

    // Per-sample pitch: the block part is in the base increments.
    in.pitchFactor = nullptr;
    if (pitchPerSample)
    {
        // A route of its own that holds at the block's offset adds only zeros: the shared factors.
        const float* semitones = nullptr;
        if (modulation.isActive (d.pitch))
        {
            float* h = chunk.scratch[2];
            chunkOffsets (d.pitch, readInSourceStage, h);
            // The offset counts by half, and the semitones already in the base increments are
            // subtracted so that they are not applied twice. With c = 0.5, an offset of 0.1 and 0
            // block semitones the result is 10.099. If the block already holds 10.099, the
            // remainder is 0 and the shared factors serve.
            const float c = modulation.cachedValue (d.pitch, o.pitch, 0.5f);
            const float atBlock = b.blockSemitones;
            if (!anyDiffers (h, length))
            {
                // One offset over the stretch: one value.
                const float held = semitonesFromPitch (c + h[0] * 0.5f) - atBlock;
                if (held != 0.0f)
                {
                    std::fill (h, h + length, held);
                    semitones = h;
                }
            }
            else
            {
                int moving = 0;
                for (int n = 0; n < length; ++n)
                {
                    h[n] = semitonesFromPitch (c + h[n] * 0.5f) - atBlock;
                    moving |= h[n] != 0.0f ? 1 : 0;
                }
                semitones = moving != 0 ? h : nullptr;
            }
        }
        pitchFactors (i, length, semitones, shared, in);
    }

    in.level = level;
    in.position = chunk.position[i];
    in.morphAmount = chunk.morphAmount[i];
    in.morphRateStep = chunk.morphRate[i];
    in.morphWidth = chunk.morphWidth[i];
    in.glide = chunk.glide;
    in.steadyGlide = steadyGlide;
    in.amplitudeXmod = b.amplitudeXmod;
    in.morphType = type;
    in.subSampleLimit = limit;
    in.polarity = b.polarity;
    in.declickRate = declickRate;
    in.declickDecay = declickDecay;
    in.recordSync = i == 0 && hardSync ? chunk.sync : nullptr;
    in.applySync = i == 1 && hardSync ? chunk.sync : nullptr;
}

// Runs the post stages and sends the oscillators into the routing. It tries one combined pass over
// steady oscillators first, then whole stretches per oscillator, and falls back to single samples
// when ring modulation is in use.
void VantorelVoice::routeOscillators (int length, const int* levelsAudible,
                                      const OscillatorRenderOutputs* outputs) noexcept
{
    auto& chunk = *area;
    // Steady oscillators leave their pre-filter and pan to one pass over all of them: the
    // one-pole recursions of different oscillators then overlap instead of queueing.
    SteadyPost steady[3];
    int steadyCount = 0, onCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        // The slot at steadyCount is kept only if the call returns true. Otherwise the next
        // oscillator overwrites it, so the entries stay packed and the index stays below 3.
        if (oscillatorPostStages (i, length, levelsAudible[i], steady[steadyCount]))
            steady[steadyCount++].alike = outputs[i].channelsAlike;
        onCount += oscBlock[i].on ? 1 : 0;
    }

    // Ring: oscillators 1 and 2 enter the routing scaled by cos r; their product by sin r.
    float* ring = chunk.scratch[0];
    const bool dynamicRing =
        modulatedChunk (dest.ringLevel, engine->ringLevel, 0.0f, readInSourceStage, ring);
    const bool noRing = !dynamicRing && ring[0] == 0.0f;

    // Every oscillator that sounds is steady: their post stages run in their routing's pass.
    if (noRing && steadyCount == onCount && routeSteadyOscillators (steady, steadyCount, length))
        return;
    settleStretchSums();

    // The deferred pre-filter and pan have to be done before the loops below read the left and
    // right rows.
    steadyPostStages (steady, steadyCount, length);
    if (noRing)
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
        // Ring level 0..1 becomes a quarter turn, so the dry and product gains trade at equal
        // power. At 0.5 both are 0.707, and at 1 only the product remains of the first two
        // oscillators. The third is not affected.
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
        // The product needs both oscillators to be audible at this sample, and it travels by the
        // first oscillator's route.
        if (s > 0.0f && audible1 && audible2)
            routeSource (sourceOsc1, n, chunk.left[0][n] * chunk.left[1][n] * s,
                         chunk.right[0][n] * chunk.right[1][n] * s);
    }
}

// Renders one stretch: cross-modulation sources are marked first, then levels and inputs are made,
// then the oscillators run, and finally their output is routed. The marks must come first because
// they decide whether a switched-off oscillator can be skipped.
void VantorelVoice::renderOscillators (int length) noexcept
{
    auto& chunk = *area;
    const float sr = (float)rate();
    const float vel = clamp01 (curvedVelocity);

    // One test for the three oscillators: glide usually holds still (often known to hold ones),
    // and steady steps are taken once.
    const bool steadyGlide = chunk.glideOnes >= length || !anyDiffers (chunk.glide, length);
    [[maybe_unused]] const bool wide = wideOn();
    const bool pitchedSlots = engine->paths.pitchedReads;
    const bool reuse = blockReuseOn();

    auto& bank = WavetableBank::instance(); // a guarded static: once, not per oscillator
    // Each oscillator's inputs are made where its set-up starts: three made up front take a
    // string store that costs more than their own stores.
    alignas (OscillatorRenderInputs) std::byte inputStorage[3 * sizeof (OscillatorRenderInputs)];
    auto* const inputs = reinterpret_cast<OscillatorRenderInputs*> (inputStorage);
    OscillatorRenderOutputs outputs[3];
    // Whether every level of the stretch is audible, where the level pass found it out (-1: not).
    int levelsAudible[3] = {-1, -1, -1};
    bool modulates[3]{};
    const bool coupled = markCrossModulators (modulates);
    // Lives across the loop so that one oscillator's pitch row can serve the later ones.
    SharedPitch sharedPitch;

    for (int i = 0; i < 3; ++i)
    {
        const auto& b = oscBlock[i];
        auto& osc = oscillators[i];
        // Constructed in raw storage and not destroyed at the end, so OscillatorRenderInputs must
        // not gain members that need a destructor to run.
        auto& in = *new (inputs + i) OscillatorRenderInputs;
        in.wide = wide;
        in.pitchedSlots = pitchedSlots;
        in.reuseReads = reuse;

        osc.beginBlock (bank.find (osc.waveIndex), sr);

        float* level = chunk.level[i];
        levelsAudible[i] = oscillatorLevels (i, length, vel, wide);

        // An oscillator that is off but modulates another still gets full inputs. Its level row is
        // zero, so it adds nothing audible to the routing itself.
        in.skipped = !b.on && !modulates[i];
        if (in.skipped)
        {
            skippedOscillatorInputs (i, length, level, sharedPitch, in);
            in.steadyGlide = steadyGlide; // its phases run on at the steady step
            outputs[i].left = chunk.left[i];
            outputs[i].right = chunk.right[i];
            continue;
        }

        oscillatorInputs (i, length, sr, steadyGlide, level, sharedPitch, in);

        outputs[i].left = chunk.left[i];
        outputs[i].right = chunk.right[i];
    }

    // Coupled oscillators advance one sample at a time so that modulation can follow its source
    // within the stretch. The inner order is fixed: a source with a lower index has already
    // rendered this sample, while one with a higher index still stands at the previous sample.
    if (coupled)
    {
        for (int n = 0; n < length; ++n)
            for (int i = 0; i < 3; ++i)
                oscillators[i].render (inputs[i], n, n + 1, outputs[i], oscillatorRandom);
    }
    else
        WavetableOscillator::renderTogether (oscillators, inputs, outputs, 3, length, oscillatorRandom);

    // Routing comes last, because the post stages and the ring product need finished output from
    // the oscillators.
    routeOscillators (length, levelsAudible, outputs);
}

} // namespace vantorel
