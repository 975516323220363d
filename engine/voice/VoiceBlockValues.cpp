/*
 * Turns engine parameters and modulation into the values a voice works from for a block, and lets
 * voices without routes of their own share one set. takeBlockShare refills that set when it is
 * empty or when the engine or its inputs have changed, by running the readers in turn; otherwise
 * it hands out what is there. Stamps drawn from one counter show which parts really changed
 * between fills, so unchanged parts keep their old stamp. The switches must be read before the
 * envelopes, which are set up only where marked as used, and the node offsets before the setups
 * that point to them.
 */
#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/VoiceStageHelpers.h"
#include "engine/wavetables/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The voice's reads of its block values: each part as its set-up stage reads it, and the share
// the voices without routes of their own take.

namespace vantorel
{
using namespace voicestages;

namespace
{
constexpr int numFilterModelChoices = 43;
constexpr int numSlopeChoices = 4;

// One shape for the envelope parameters of every kind of owner, so the readers need not know whose
// slot they hold.
struct EnvelopeSlotParams
{
    const EnvelopeBinding* binding;
    ParamPtr attack, decay, sustain, release;
};

// Slots run in blocks: modulation envelopes, filters, noise layers, oscillators, then the sub.
// Each test relies on the earlier ones having taken the lower slots, and subtracting the block's
// first slot gives the index within it, so the order of the tests must follow the order of the
// constants.
EnvelopeSlotParams envelopeSlotParams (const EngineState& e, int slot) noexcept
{
    if (slot < firstFilterEnvelopeSlot)
    {
        const auto& m = e.modEnvelopes[slot];
        return {&m.envelope, m.attack, m.decay, m.sustain, m.release};
    }
    if (slot < firstNoiseEnvelopeSlot)
    {
        const auto& f = e.filters[slot - firstFilterEnvelopeSlot];
        return {&f.envelope, f.attack, f.decay, f.sustain, f.release};
    }
    if (slot < firstOscEnvelopeSlot)
    {
        const auto& n = e.noise[slot - firstNoiseEnvelopeSlot];
        return {&n.envelope, n.ampAttack, n.ampDecay, n.ampSustain, n.ampRelease};
    }
    if (slot < subEnvelopeSlot)
    {
        const auto& o = e.oscillators[slot - firstOscEnvelopeSlot];
        return {&o.envelope, o.ampAttack, o.ampDecay, o.ampSustain, o.ampRelease};
    }
    // Whatever lies at or past subEnvelopeSlot lands here; there is no upper bound check, so
    // callers must pass a valid slot.
    return {&e.subEnvelope, e.sub.ampAttack, e.sub.ampDecay, e.sub.ampSustain, e.sub.ampRelease};
}

// Maps 0..1 to -100.99..100.99 semitones: 0.5 gives 10099 - 10099 = 0, and 1 gives 10099 / 100.
inline float semitonesFromPitch (float value) noexcept
{
    return (clamp01 (value) * 20198.0f - 10099.0f) / 100.0f;
}
} // namespace

//==============================================================================
const VoiceBlockShare* VantorelVoice::takeBlockShare() noexcept
{
    auto* share = blockShare;
    blockShare = nullptr; // handed for this call only
    // Cleared before the early return, so a voice that gets no share this time cannot go on using
    // the last one.
    noiseShare = nullptr;
    // A voice with routes of its own may differ from the others, so it gets null and no share.
    if (share == nullptr || modulation.anyVoiceRoutes() || !blockReuseOn())
        return nullptr;

    // The first voice to find the share stale fills it; those that follow with the same engine and
    // inputs skip to the end.
    if (!share->filled || share->engine != engine || share->inputs != engineInputs)
    {
        auto& v = share->values;
        // The readers overwrite the values in place, so the old ones are copied first for the
        // comparisons below.
        const VoiceBlockValues before = v;
        readNoteValues (v);
        readTrackerValues (v);
        readZoneValues (v);
        readOscillatorValues (v);
        // Kept across calls as the envelopes' inputs below.
        if (share->oscillatorStamp == 0 || !blockvalues::sameOscillatorValues (before, v))
            share->oscillatorStamp = ++share->lastStamp;
        // Zero means never stamped, so the first fill takes a stamp whatever the comparison says.
        // Later ones take a new stamp only on a difference.
        if (share->zoneStamp == 0 || !blockvalues::sameZones (before, v))
            share->zoneStamp = ++share->lastStamp;
        readSwitchValues (v);
        readFilterValues (v);
        float noise[3][5];
        readQuietNoiseKey (noise);
        const double tempo = engine->tempo != nullptr ? engine->tempo->load (std::memory_order_relaxed) : 120.0;
        // The comparison is by bytes over all fifteen floats and the tempo, so readQuietNoiseKey
        // has to fill the whole array. A change in any one of them renews the stamp.
        if (share->noiseStamp == 0 || std::memcmp (noise, share->noiseReads, sizeof noise) != 0 ||
            std::memcmp (&tempo, &share->noiseTempo, sizeof tempo) != 0)
        {
            std::memcpy (share->noiseReads, noise, sizeof noise);
            share->noiseTempo = tempo;
            share->noiseStamp = ++share->lastStamp;
        }
        // outputValues is written only when none of the three destinations has a route. Otherwise
        // it keeps what an earlier fill left, so the flag has to be tested before the values are
        // used.
        share->outputUnmodulated = !modulation.isActive (dest.stereoWidth) &&
                                   !modulation.isActive (dest.stereoBalance) &&
                                   !modulation.isActive (dest.stereoDecorrelation);
        if (share->outputUnmodulated)
            readOutputShare (share->outputValues);
        readOscillatorStage (share->oscillatorStage);
        readNodeOffsets (share->nodeOffsets);
        // The list is rebuilt from empty on each fill. If slots 0, 2 and 5 are used, it ends as 0,
        // 2, 5 with a count of 3, in rising order.
        share->usedEnvelopeCount = 0;
        for (int slot = 0; slot < numVoiceEnvelopeSources; ++slot)
            if (v.envelopeUsed[slot])
            {
                EnvelopeSetup setup;
                readEnvelopeSetup (slot, share->nodeOffsets, setup);
                auto& e = share->envelopes[slot];
                const auto inputs = envelopeSetupInputs (*envelopeBindingOf (slot), setup);
                // Kept across calls: the voices whose memo holds them need not compare them again.
                if (e.stamp == 0 || std::memcmp (&inputs, &e.inputs, sizeof inputs) != 0)
                {
                    e.inputs = inputs;
                    e.stamp = ++share->lastStamp;
                }
                // Stored on every fill, even when the inputs match and the stamp stands.
                e.nodes = setup.nodes;
                e.nodeCount = setup.nodeCount;
                share->usedEnvelopes[share->usedEnvelopeCount++] = slot;
            }
        share->filled = true;
        ++share->fills;
        // Engine and inputs together are the key that the next call compares against.
        share->engine = engine;
        share->inputs = engineInputs;
    }
    // Set for a fresh fill and a reused one alike.
    noiseShare = share;
    return share;
}

//==============================================================================
// Width, balance and decorrelation unmodulated, as readOutputValues reads them.
void VantorelVoice::readOutputShare (float (&values)[3]) noexcept
{
    // No modulation offset is added here, which holds only because the caller has found all three
    // destinations inactive.
    values[0] = clamp01 (modulation.cachedValue (dest.stereoWidth, engine->voiceStereoWidth, 0.5f));
    values[1] = clamp01 (modulation.cachedValue (dest.stereoBalance, engine->voiceStereoBalance, 0.5f));
    values[2] = clamp01 (modulation.cachedValue (dest.stereoDecorrelation, engine->voiceStereoDecorrelation, 0.0f));
}

void VantorelVoice::readNoteValues (VoiceBlockValues& out) noexcept
{
    // The offset is written only when the parameter exists, so this flag says whether it means
    // anything.
    out.semitoneShift = engine->semitones != nullptr;
    if (out.semitoneShift)
    {
        const float x = readParameter (dest.semitones, engine->semitones, 0.5f, -1);
        // Splits 0..1 into 129 steps centred on zero: 0 gives -64, 0.5 gives floor(64.5) - 64 = 0,
        // and 1 would reach 129 but is held at 128, giving 64.
        out.semitoneOffset = std::clamp ((int)std::floor (x * 129.0f), 0, 128) - 64;
    }
}

void VantorelVoice::readTrackerValues (VoiceBlockValues& out) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        const auto& t = engine->trackers[i];
        auto& r = out.trackers[i];
        // Five equal steps: 0.5 gives floor(2.5) = 2, and 1.0 would give 5 but is held at 4. A
        // missing parameter selects 0.
        r.source = t.source != nullptr ? std::min ((int)std::floor (paramOr (t.source, 0.0f) * 5.0f), 4) : 0;
        r.unipolar = switchOn (t.unipolar);
        r.level = clamp01 (modulation.cachedValue (dest.trackerLevel[i], t.level, 1.0f) +
                           modulationOffset (dest.trackerLevel[i], -1));
    }
}

void VantorelVoice::readZoneValues (VoiceBlockValues& out) noexcept
{
    // Half of a 127th, added outward at both ends so that a value exactly on a limit stays inside
    // despite rounding. The full range 0..1 becomes about -0.004..1.004.
    constexpr float slack = 1.0f / 254.0f;
    const auto zone = [] (ParamPtr keyLow, ParamPtr keyHigh, ParamPtr velLow, ParamPtr velHigh)
    {
        return VoiceBlockValues::Zone{paramOr (keyLow, 0.0f) - slack, paramOr (keyHigh, 1.0f) + slack,
                                      paramOr (velLow, 0.0f) - slack, paramOr (velHigh, 1.0f) + slack};
    };
    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        out.oscillatorZones[i] = zone (o.keyLow, o.keyHigh, o.velLow, o.velHigh);
        const auto& n = engine->noise[i];
        out.noiseZones[i] = zone (n.keyLow, n.keyHigh, n.velLow, n.velHigh);
    }
    const auto& s = engine->sub;
    out.subZone = zone (s.keyLow, s.keyHigh, s.velLow, s.velHigh);
}

void VantorelVoice::readOscillatorValues (VoiceBlockValues& out) noexcept
{
    // Every read through this shorthand passes the same last argument, -1.
    auto m = [this] (int d, ParamPtr p, float fallback) { return readParameter (d, p, fallback, -1); };

    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        // Built afresh and copied out whole at the end of the pass, so nothing from an earlier
        // fill survives in it.
        VoiceOscillatorBlock b;
        out.xmodSource[i] = choiceIndexOf (o.xmodSource, 3);
        out.morphType[i] = choiceIndexOf (o.morphType, numOscillatorMorphTypes);
        b.on = oscillatorSwitchOn (i);
        // Source 0 means none. Sources 1 and 2 count forward from this oscillator and wrap: for i
        // = 2, source 1 gives 3 % 3 = 0 and source 2 gives 4 % 3 = 1, so an oscillator never picks
        // itself.
        b.xmodFrom = out.xmodSource[i] == 0 ? -1 : (i + out.xmodSource[i]) % 3;
        b.amplitudeXmod = switchOn (o.xmodDest);
        b.polarity = switchOn (o.polarity) ? -1.0f : 1.0f;
        b.split = paramOr (o.split, 0.0f);

        if (o.pitchEnv != nullptr)
        {
            // Maps 0..1 to -24..24 with 0.5 at zero. Amounts under 0.001 either way leave the
            // default in place, so a knob resting almost at centre counts as off.
            const float u = clamp01 (o.pitchEnv->load (std::memory_order_relaxed)) * 48.0f - 24.0f;
            if (std::abs (u) >= 0.001f)
                b.pitchEnvCents = u;
        }
        // The envelope's times are read only while it has an amount.
        if (b.pitchEnvCents != 0.0f)
        {
            // An exponential curve from 0.002 at 0 to about 2 at 1, passing about 0.063 at the
            // middle. The decay below runs from 0.01 to 3 in the same way.
            b.pitchEnvAttack = o.pitchEnvAttack != nullptr
                                   ? std::pow (999.99994f, clamp01 (o.pitchEnvAttack->load())) * 0.002f
                                   : 0.002f;
            b.pitchEnvDecay =
                o.pitchEnvDecay != nullptr ? std::pow (300.0f, clamp01 (o.pitchEnvDecay->load())) * 0.01f : 0.01f;
            b.pitchEnvCurve = clamp01 (paramOr (o.pitchEnvCurve, 0.5f));
        }

        // The offset counts for half, so an offset of 1 carries a centred pitch to the top of its
        // range. The sum is clamped inside semitonesFromPitch.
        const float c = modulation.cachedValue (dest.oscillators[i].pitch, o.pitch, 0.5f);
        b.blockSemitones = semitonesFromPitch (c + modulation.blockOffset (dest.oscillators[i].pitch) * 0.5f);
        out.oscillatorBlocks[i] = b;
    }

    // One to eight layers: 0 gives 1, 0.5 gives 4 + 1 = 5, and 1 gives 8 through the cap at 7.
    // Missing means one.
    out.layers = engine->unisonVoices != nullptr
                     ? std::min (7, (int)(8.0f * clamp01 (engine->unisonVoices->load (std::memory_order_relaxed)))) + 1
                     : 1;
    out.bendRange = readParameter (dest.bendRange, engine->pitchBendRange, 0.0f, -1);

    const int oversampled = engine->oversampling != nullptr ? (1 << choiceIndexOf (engine->oversampling, 3)) : 1;
    // Two is used when the quality parameter is missing. When present, its quarters select 1, 2, 4
    // and 8: a value of 0.5 gives q = 2 and so 4.
    int morphed = 2;
    if (engine->morphQuality != nullptr)
    {
        const int q = (int)std::floor (paramOr (engine->morphQuality, 0.0f) * 4.0f);
        morphed = q <= 0 ? 1 : (q == 1 ? 2 : (q == 2 ? 4 : 8));
    }
    // The larger of the two demands wins: oversampling of 4 with a morph quality of 2 gives 4.
    out.subSampleLimit = std::max (oversampled, morphed);
    out.hardSync = switchOn (engine->oscillators[1].hardSync);

    // A second pass, because the unison settings below need the layer count, which is read after
    // the first.
    for (int i = 0; i < 3; ++i)
    {
        const auto& o = engine->oscillators[i];
        const auto& d = dest.oscillators[i];
        auto& r = out.oscillators[i];

        r.startPhase = m (d.phase, o.phase, 0.0f);
        // Offset and base are added before the clamp, so modulation cannot push the pitch out of
        // the parameter's range.
        const float p = clamp01 (modulation.cachedValue (d.pitch, o.pitch, 0.5f) + 0.5f * modulation.blockOffset (d.pitch));
        const float s = (20198.0f * p - 10099.0f) / 100.0f;
        r.fixed = switchOn (o.fixed);
        // Twelve semitones double the ratio; the centre value 0.5 gives exactly 1.
        r.pitchRatio = std::exp2 (s / 12.0f);
        r.waveIndex = o.waveIndex != nullptr
                          ? WavetableBank::clampBankIndex (o.waveIndex->load (std::memory_order_relaxed))
                          : 0;

        auto& u = r.unison;
        // Reset first: the layer detune and width are written only for two or more layers and
        // otherwise keep their defaults.
        u = UnisonSettings{};
        u.layers = out.layers;
        // One to eight voices: 0 gives 1, 0.5 gives 5, and 1 would give 9 but is held at 8.
        u.voices = o.unison != nullptr ? std::min (8, (int)std::floor (8.0f * m (d.unison, o.unison, 0.0f)) + 1) : 1;
        u.spreadCents = 100.0f * m (d.spread, o.spread, 0.0f);
        u.width = m (d.width, o.width, 1.0f);
        u.startMode = std::min (2, (int)(3.0f * clamp01 (paramOr (o.start, 0.0f))));
        const float random = m (d.unisonRandom, o.unisonRandom, 0.0f);
        // Squaring gives finer control at the low end: 0.5 becomes 0.25.
        u.randomPitch = random * random;
        u.jitter = m (d.jitter, o.jitter, 0.0f);
        u.curve = m (d.curve, o.curve, 0.0f);
        if (out.layers >= 2)
        {
            u.detuneCents = 50.0f * m (dest.unisonDetune, engine->unisonDetune, 0.18f);
            u.layerWidth = 0.85f * m (dest.unisonWidth, engine->unisonWidth, 1.0f);
        }
        // Only the second oscillator can start synced, matching the hardSync read above, which
        // looks at index 1 alone.
        u.syncedStart = i == 1 && switchOn (o.hardSync);
    }

    const auto& sb = engine->sub;
    auto& s = out.sub;
    s.octave = std::min (4, (int)(5.0f * clamp01 (paramOr (sb.octave, 0.0f))));
    // Centred at 0.5 and reaching 50 cents either way: 0.75 gives 25.
    s.tuneCents = (m (dest.subTune, sb.tune, 0.5f) - 0.5f) * 2.0f * 50.0f;
    s.keytrack = paramOr (sb.keytrack, 1.0f);
    s.level = m (dest.subLevel, sb.level, 0.4f);
    s.wave = std::min (5, (int)(6.0f * clamp01 (paramOr (sb.wave, 0.0f))));
    s.count = sb.unison != nullptr ? std::min (8, (int)std::floor (8.0f * m (dest.subUnison, sb.unison, 0.0f)) + 1)
                                   : 1;
    // Spread has no meaning for a single voice, so it is zero and the parameter is not read.
    s.spreadCents = s.count > 1 ? 100.0f * m (dest.subSpread, sb.spread, 0.0f) : 0.0f;
    s.driftCents = 30.0f * m (dest.subDrift, sb.drift, 0.0f);
    s.width = m (dest.subWidth, sb.width, 0.0f);
    s.startPhase = m (dest.subPhase, sb.phase, 0.0f);
    // A missing start parameter counts as reset on, the same as a value of 0.5 or more.
    s.reset = sb.start == nullptr || sb.start->load (std::memory_order_relaxed) >= 0.5f;
    s.on = switchOn (sb.on);
}

void VantorelVoice::readSwitchValues (VoiceBlockValues& out) noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        const auto* on = engine->oscillators[i].on;
        // Off needs a parameter that is present and at or below one half; a missing switch does
        // not count as off.
        out.oscillatorOff[i] = on != nullptr && on->load (std::memory_order_relaxed) <= 0.5f;
        const auto* noiseOn = engine->noise[i].on;
        out.noiseOff[i] = noiseOn != nullptr && noiseOn->load (std::memory_order_relaxed) <= 0.5f;
        out.filters[i].on = switchOn (engine->filters[i].on);
        // A filter that is off is never fed, and its inputs are then not looked at.
        out.filters[i].fed = out.filters[i].on && filterIsFed (i);
    }
    // Cleared first because the loop only adds bits. Slots 0 and 3 in use give 1 + 8 = 9, and an
    // unsigned mask has room for 32 slots.
    out.usedEnvelopeSlots = 0;
    for (int slot = 0; slot < numVoiceEnvelopeSources; ++slot)
    {
        // Filter, noise, oscillator and sub envelopes always count as used; the modulation
        // envelopes do only when the modulation reports them so.
        out.envelopeUsed[slot] = slot >= firstFilterEnvelopeSlot || modulation.modEnvelopeUsed (slot);
        out.usedEnvelopeSlots |= out.envelopeUsed[slot] ? 1u << slot : 0u;
    }
}

void VantorelVoice::readFilterValues (VoiceBlockValues& out) noexcept
{
    static constexpr int factors[3] = {1, 2, 4}; // "Off", "2x", "4x"
    out.oversampling = factors[choiceIndexOf (engine->oversampling, 3)];

    for (int f = 0; f < 3; ++f)
    {
        const auto& b = engine->filters[f];
        const auto& d = dest.filters[f];
        auto& r = out.filters[f];
        r.model = choiceIndexOf (b.type, numFilterModelChoices);
        r.slope = choiceIndexOf (b.slope, numSlopeChoices);
        // Maps 0..1 to -1..1, so the fallback of 0.5 means no key scaling.
        r.keyScale = 2.0f * paramOr (b.key, 0.5f) - 1.0f;
        // A missing character is used as it stands.
        r.character = b.character == nullptr ? FilterNodeFallbacks::character
                                             : clamp01 (modulation.cachedValue (d.character, b.character, 0.0f) +
                                                        modulationOffset (d.character, -1));
        // Unlike the character, a missing drive still takes its modulation offset and the clamp.
        r.drive = clamp01 (modulation.cachedValue (d.drive, b.drive, FilterNodeFallbacks::drive) +
                           modulationOffset (d.drive, -1));
    }
}

//==============================================================================
const EnvelopeBinding* VantorelVoice::envelopeBindingOf (int slot) const noexcept
{
    return envelopeSlotParams (*engine, slot).binding;
}

void VantorelVoice::readNodeOffsets (NodeOffsets& out) noexcept
{
    // Most destinations here have no route: one inline test each instead of the full read.
    const auto offsetOf = [this] (int d) { return modulation.isActive (d) ? modulationOffset (d, -1) : 0.0f; };
    for (int n = 0; n < numEnvelopeNodeSlots; ++n)
    {
        out.levelOffsets[n] = offsetOf (dest.nodeLevel[n]);
        out.curveOffsets[n] = offsetOf (dest.nodeCurve[n]);
    }
    // Runs once both arrays are complete.
    out.updateActive();
}

// Keeps base values and modulation offsets apart instead of summing them as the other readers do.
// The setup stores only the address of the node offsets, so those must outlive it; takeBlockShare
// passes the share's own.
void VantorelVoice::readEnvelopeSetup (int slot, const NodeOffsets& offsets, EnvelopeSetup& setup) noexcept
{
    const auto offsetOf = [this] (int d) { return modulation.isActive (d) ? modulationOffset (d, -1) : 0.0f; };

    const auto b = envelopeSlotParams (*engine, slot);
    const auto& d = dest.envelopes[slot];
    const auto defaults = envelopeStageDefaults (slot);

    // Clears whatever the caller's object held, so noSustain is set only by the branch at the end.
    setup = EnvelopeSetup{};
    setup.values.attack = modulation.cachedValue (d.attack, b.attack, defaults.attack);
    setup.values.decay = modulation.cachedValue (d.decay, b.decay, defaults.decay);
    setup.values.sustain = modulation.cachedValue (d.sustain, b.sustain, defaults.sustain);
    setup.values.release = modulation.cachedValue (d.release, b.release, defaults.release);
    setup.modulation.attack = offsetOf (d.attack);
    setup.modulation.decay = offsetOf (d.decay);
    setup.modulation.sustain = offsetOf (d.sustain);
    setup.modulation.release = offsetOf (d.release);
    setup.modulation.curveAttack = offsetOf (d.curveAttack);
    setup.modulation.curveDecay = offsetOf (d.curveDecay);
    setup.modulation.curveRelease = offsetOf (d.curveRelease);
    setup.bpm = engine->tempo != nullptr ? engine->tempo->load (std::memory_order_relaxed) : 120.0;
    // The node count comes back through the second argument, so pointer and count belong together.
    setup.nodes = modulation.envelopeNodes (slot, setup.nodeCount);
    setup.nodeOffsets = &offsets;

    // Only noise slots can be one-shot; the range test also keeps the index below valid.
    if (slot >= firstNoiseEnvelopeSlot && slot < firstOscEnvelopeSlot)
    {
        // A one-shot layer without a built-in hit plays a plain attack-decay.
        const auto& noise = engine->noise[slot - firstNoiseEnvelopeSlot];
        const int type = noiseTypeFromValue (clamp01 (paramOr (noise.type, 0.0f)));
        if (switchOn (noise.oneshot) && !noiseShape (type).isPercussive())
        {
            // This has to follow the reads above, which would otherwise put the sustain and
            // release parameters back.
            setup.noSustain = true;
            setup.values.sustain = 0.0f;
            setup.values.release = 0.0f;
        }
    }
}
} // namespace vantorel
