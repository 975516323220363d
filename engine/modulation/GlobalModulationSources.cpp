/*
 * Turns a block's MIDI, controller values and parameters into modulation source values: macros,
 * trackers, LFOs, envelopes and a random value per note. Each block needs prepareLfos before
 * computeSources, because the LFO settings are worked out only there. computeSources sets the
 * block-rate values and the host-locked phases, walks the samples between MIDI events and
 * publishes the result in one ModSourceBlock. The held-note count, the LFO states and the envelope
 * bank carry over between blocks. LFO settings, trackers and macros are kept while a key of their
 * inputs stands still, so a new input must join that key.
 */
#include "engine/modulation/GlobalModulationSources.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/DspMath.h"
#include "engine/core/ModDestinations.h"
#include "engine/core/SameBits.h"
#include "engine/modulation/CurveShapeStore.h"
#include "engine/wavetables/LfoShapeLibrary.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantorel
{
namespace
{
// Destinations of the LFO settings (six rows of six), the macros and the tracker levels.
constexpr int dstLfoRate = destLfo1Rate, dstLfoPhase = destLfo1Phase, dstLfoDelay = destLfo1Delay,
              dstLfoRise = destLfo1Rise, dstLfoSmooth = destLfo1Smooth, dstLfoAmount = destLfo1Amount;
// prepareLfos scans all these destinations in one loop from the first rate to the last amount, so
// a gap or another order would make it test the wrong ones.
static_assert (dstLfoPhase == dstLfoRate + 6 && dstLfoDelay == dstLfoRate + 12 && dstLfoRise == dstLfoRate + 18
                   && dstLfoSmooth == dstLfoRate + 24 && dstLfoAmount == dstLfoRate + 30,
               "the LFO settings' destinations are one run");
constexpr int dstMacro1 = destMacro1, dstTrackerLevel1 = destTracker1Level;
constexpr int dstNodeLevel1 = firstNodeLevelDestination, dstNodeCurve1 = firstNodeCurveDestination;

float offsetAt (const std::atomic<float>* offsets, int d) noexcept
{
    return offsets != nullptr ? offsets[d].load (std::memory_order_relaxed) : 0.0f;
}

// Maps a normalised parameter to an index of count choices. With 5 choices 0.5 gives floor (2.5) =
// 2; 1.0 gives 5, which the min brings back to 4.
int choiceOf (ParamPtr p, int count) noexcept
{
    return std::min ((int) std::floor (clampUnit (paramOr (p, 0.0f)) * (float) count), count - 1);
}

float wrapUnit (float x) noexcept
{
    // A phase plus a start phase lies in (0, 2), where floor is 0 or 1 and x - 1 is exact.
    if (x > 0.0f && x < 2.0f)
    {
        const float y = x < 1.0f ? x : x - 1.0f;
        return y >= 1.0f ? 0.0f : y;
    }
    x -= std::floor (x);
    // A tiny negative x such as -1e-9 becomes 1 - 1e-9, which rounds to 1.0f, so the result is
    // tested again to stay below 1.
    return x >= 1.0f ? 0.0f : x;
}

// The triggers that a note restarts. Delay and rise apply to these alone, since they are measured
// from the time the note fired.
bool isTriggered (int trigger) noexcept
{
    return trigger == lfoTriggerPhrase || trigger == lfoTriggerNote || trigger == lfoTriggerOneShot;
}

// One step of a free LFO's phase accumulator; newCycle tells whether it wrapped (or, one-shot, ended).
inline float stepPhaseBackward (float acc, float d, bool oneShot, bool& newCycle) noexcept
{
    float p = acc - d;
    if (oneShot)
    {
        newCycle = acc < 0.0f;
        return std::max (p, 0.0f);
    }
    if (p < 0.0f)
        p += 1.0f;
    if (p < 0.0f)
        p = wrapUnit (p);
    // A backward step can end higher only by wrapping: 0.02 less 0.05 is -0.03, which becomes
    // 0.97, above 0.02.
    newCycle = p > acc;
    return p;
}

inline float stepPhaseForward (float acc, float d, bool oneShot, bool& newCycle) noexcept
{
    float p = acc + d;
    if (oneShot)
    {
        newCycle = acc > 1.0f;
        return std::min (p, 1.0f);
    }
    if (p >= 1.0f)
        p -= 1.0f;
    // Still 1 or more after one subtraction means a step longer than a whole cycle, so the
    // remaining cycles are removed at once.
    if (p >= 1.0f)
        p = std::fmod (p, 1.0f);
    newCycle = p < acc;
    return p;
}

// The same back and forth: it turns at either end, and a new cycle starts at the bottom.
inline float stepPhasePingPong (float acc, float d, bool oneShot, bool& movingUp, bool& newCycle) noexcept
{
    // Overshoot is reflected at the ends. Going up, 0.97 + 0.05 = 1.02 becomes 0.98 and the
    // direction turns; going down, 0.02 - 0.05 = -0.03 becomes 0.03. A one-shot makes one trip up
    // and back, then stays at 0 because movingUp remains false.
    const float p = movingUp ? acc + d : acc - d;
    if (p >= 1.0f)
    {
        movingUp = false;
        return std::max (2.0f - p, 0.0f);
    }
    if (p <= 0.0f)
    {
        if (oneShot)
            return 0.0f;
        movingUp = true;
        newCycle = true;
        return std::min (-p, 1.0f);
    }
    return p;
}

} // namespace

GlobalModulationSources::GlobalModulationSources (const GlobalBindings& g, const ModulatorBindings& m,
                                                  const CurveShapeStore* c, juce::Random& shared)
    : globals (g), modulators (m), curves (c), sharedRandom (shared), envelopes (m, c)
{
    // Gives every stream pointer its storage at once, so blocks of up to 512 samples can be
    // computed before the owner calls prepare with its own size.
    prepare (44100.0, 512);
    reset();
}

void GlobalModulationSources::prepare (double, int maxBlockSize)
{
    capacity = std::max (1, maxBlockSize);
    // One allocation is cut into equal streams: the envelopes, the LFOs, then the random source.
    // Growing it can move the memory, so the stream pointers of an earlier ModSourceBlock must not
    // be read after this.
    storage.assign ((size_t) capacity * (ModEnvelopeBank::numEnvelopes + numGlobalLfos + 1), 0.0f);
    float* p = storage.data();
    for (auto& e : envelopeSamples)
        e = std::exchange (p, p + capacity);
    for (auto& l : lfoSamples)
        l = std::exchange (p, p + capacity);
    randomSamples = p;
    // The fresh storage is all zeros, so the random stream no longer holds the value that
    // idleRandom remembers and the idle path has to fill it again.
    idleStreamLength = 0;
    lfoInputs.invalidate();
    trackerMacroInputs.invalidate();
    voiceLfosStale = true;
}

void GlobalModulationSources::reset() noexcept
{
    envelopes.reset();
    for (auto& s : lfoStates)
        s = LfoState {};
    for (auto& p : lfoPhases)
        p.store (0.0f, std::memory_order_relaxed);
    heldCount = 0;
    wasHeld = false;
    // Clearing the states also cleared their perVoice flags, which only computeLfoSettings writes.
    // Without this, an unchanged key would let prepareLfos return the cleared flags.
    lfoInputs.invalidate();
    trackerMacroInputs.invalidate();
    voiceLfosStale = true;
}

std::array<bool, numModSources> GlobalModulationSources::usedSources (const ModulationRouter& router) noexcept
{
    std::array<bool, numModSources> used {};
    for (int s = 0; s < numModSources; ++s)
        used[(size_t) s] = router.isSourceUsed (s);
    return used;
}

//==============================================================================
std::array<bool, numGlobalLfos> GlobalModulationSources::prepareLfos (const ModulationSourceInputs& in) noexcept
{
    // Without the generation counter or the router nothing tells whether the inputs changed, so
    // the settings are computed on every call.
    if (in.parameterGeneration == nullptr || in.router == nullptr)
    {
        computeLfoSettings (in);
    }
    else
    {
        const SettledKey key { readGeneration (in.parameterGeneration), in.router->getCompileCount(), in.bpm,
                               in.sampleRate };
        if (! lfoInputs.unchanged (key))
        {
            computeLfoSettings (in);
            // The key does not cover the modulation offsets. A route to any LFO setting can
            // therefore change the result while the key stands still, and routed passes that on to
            // lfoInputs.
            bool routed = false;
            for (int d = dstLfoRate; d < dstLfoAmount + numGlobalLfos; ++d)
                routed = routed || in.router->isRouted (d);
            lfoInputs.computed (key, routed);
        }
    }

    std::array<bool, numGlobalLfos> perVoice {};
    for (int i = 0; i < numGlobalLfos; ++i)
        perVoice[(size_t) i] = lfoStates[(size_t) i].perVoice;
    return perVoice;
}

void GlobalModulationSources::computeLfoSettings (const ModulationSourceInputs& in) noexcept
{
    voiceLfosStale = true;
    const auto& o = modulators.lfoOptions;
    const float c = 1.0f / (float) (in.sampleRate > 0.0 ? in.sampleRate : 44100.0);

    // The offset is added to the normalised parameter and the sum is clamped to 0..1 before any
    // conversion to Hz or seconds, so modulation cannot leave the parameter's own range.
    auto modulated = [&] (ParamPtr p, float fallback, int d) noexcept
    { return clampUnit (paramOr (p, fallback) + offsetAt (in.offsets, d)); };

    for (int i = 0; i < numGlobalLfos; ++i)
    {
        auto& s = lfoSettings[(size_t) i];
        auto& t = lfoTimings[(size_t) i];
        s.rateValue = modulated (modulators.lfoCore[i].rate, 0.5f, dstLfoRate + i);
        s.synced = paramOr (modulators.lfoCore[i].sync, 0.0f) > 0.5f ? 1 : 0;
        s.rateHz = (float) t.rate (lfoRateHz, s.rateValue, s.synced != 0, in.bpm);
        s.startPhase = modulated (o.phase[i], 0.0f, dstLfoPhase + i);
        s.delaySeconds = o.delay[i] != nullptr
                             ? t.delay (delaySecondsFromValue, modulated (o.delay[i], 0.0f, dstLfoDelay + i))
                             : 0.001f;
        s.riseSeconds = o.rise[i] != nullptr
                            ? (float) t.rise (riseSecondsFromValue, modulated (o.rise[i], 0.0f, dstLfoRise + i),
                                              paramOr (o.riseSync[i], 0.0f) > 0.5f, in.bpm)
                            : 0.001f;
        s.smooth = modulated (o.smooth[i], 0.0f, dstLfoSmooth + i);
        s.smoothCoef = t.smoothing (lfoSmoothingCoefficient, s.smooth, c);
        s.amount = modulated (o.amount[i], 1.0f, dstLfoAmount + i);
        // Picks one of 72 shapes: 0.5 gives 36, and 1.0 gives 72, which is held to the last index,
        // 71.
        s.shape = std::min ((int) std::floor (72.0f * clampUnit (paramOr (modulators.lfoCore[i].wave, 0.0f))), 71);
        s.trigger = choiceOf (o.trigger[i], 5);
        // A missing parameter gives 1, which means no stepping, as the quantiser runs only above
        // 1.
        s.steps = o.levels[i] != nullptr ? lfoStepCounts[choiceOf (o.levels[i], numLfoStepCounts)] : 1;
        s.direction = choiceOf (o.direction[i], 3);
        s.unipolar = paramOr (o.unipolar[i], 0.0f) > 0.5f ? 1 : 0;

        lfoStates[(size_t) i].perVoice = paramOr (o.voice[i], 0.0f) > 0.5f && s.shape == lfoRandomShape;
    }
}

void GlobalModulationSources::syncLfoPhases (const ModulationSourceInputs& in) noexcept
{
    // Tells whether hostPosition can be used. Host-triggered LFOs do not depend on it, since they
    // read blockPosition instead.
    const bool hostKnown = in.transportState != 2 && in.hostPosition >= 0.0;
    for (int i = 0; i < numGlobalLfos; ++i)
    {
        const auto& s = lfoSettings[(size_t) i];
        auto& st = lfoStates[(size_t) i];
        const bool host = s.trigger == lfoTriggerHost;
        // The remaining LFOs keep the accumulator they reached in the last block; those that pass
        // have it overwritten at each block start, so no drift against the beat builds up.
        if (! host && ! (s.trigger == lfoTriggerFree && s.synced != 0 && hostKnown))
            continue;

        // The length of one cycle in beats. Unsynced, it comes from the tempo: 120 bpm at 2 Hz
        // gives 120 / (60 * 2) = 1 beat. The floors keep a rate of 0 from dividing by zero.
        const double cycleBeats = s.synced != 0 ? syncDivisionBeats (syncDivisionIndex (s.rateValue))
                                                : in.bpm / (60.0 * std::max ((double) s.rateHz, 0.001));
        const double b = (host ? in.blockPosition : in.hostPosition) / std::max (cycleBeats, 1.0e-6);
        if (s.direction == lfoPingPong)
        {
            // Up and down take one cycle each, so the position is folded over two. With b = 3.25,
            // bb is 1.25: the LFO is on its way down at 2 - 1.25 = 0.75.
            const double bb = b - 2.0 * std::floor (b / 2.0);
            st.movingUp = bb < 1.0;
            st.accumulator = (float) (bb < 1.0 ? bb : 2.0 - bb);
        }
        else if (s.direction == lfoReverse)
        {
            st.accumulator = (float) (1.0 - (b - std::floor (b)));
        }
        else
        {
            st.accumulator = (float) (b - std::floor (b));
        }
    }

    // voiceLfos is derived from the settings alone, so it is rebuilt only after
    // computeLfoSettings, prepare or reset has marked it stale.
    if (! voiceLfosStale)
        return;
    voiceLfosStale = false;
    for (int i = 0; i < numGlobalLfos; ++i)
    {
        const auto& s = lfoSettings[(size_t) i];
        auto& v = voiceLfos[(size_t) i];
        v.perVoice = lfoStates[(size_t) i].perVoice ? 1 : 0;
        v.samplesPerCycle = (float) (in.sampleRate / std::max ((double) s.rateHz, 0.001));
        // At or below this threshold the global LFOs bypass their smoother. A coefficient of 1
        // does the same for a one-pole smoother, which then jumps straight to its target.
        v.smoothCoef = s.smooth <= 1.0e-4f ? 1.0f : s.smoothCoef;
        v.steps = s.steps;
    }
}

float GlobalModulationSources::sampleLfoShape (int lfo, float phase, bool newCycle) noexcept
{
    const auto& s = lfoSettings[(size_t) lfo];
    auto& st = lfoStates[(size_t) lfo];
    float v;

    // A drawn shape takes precedence over the selected one. The count is loaded once, and no more
    // than that many points are used for this sample.
    const int custom = curves != nullptr ? curves->lfoShapeCount (lfo).load (std::memory_order_acquire) : 0;
    if (custom >= 1)
    {
        v = evaluateCurvePoints (curves->lfoShapePoints (lfo), std::min (custom, (int) maxCurvePoints), phase,
                                 nodeOffsetsActive ? nodeLevelOffsets : nullptr,
                                 nodeOffsetsActive ? nodeCurveOffsets : nullptr);
    }
    else if (s.shape == lfoRandomShape)
    {
        // Sample and hold: a new value from -1 up to 1 is drawn only when the phase starts a new
        // cycle, and repeated until then.
        if (newCycle)
            st.heldRandom = 2.0f * sharedRandom.nextFloat() - 1.0f;
        v = st.heldRandom;
    }
    else
    {
        v = lfoshapes::evaluate (s.shape, phase);
    }

    if (s.steps > 1)
    {
        // Rounds to evenly spaced levels. With 5 steps k is 4, so 0.3 becomes round (2.6) = 3,
        // then 3 * 2 / 4 - 1 = 0.5. The amount is applied afterwards, so it scales the levels
        // without changing their number.
        const float k = (float) (s.steps - 1);
        v = std::round ((v + 1.0f) * 0.5f * k) * 2.0f / k - 1.0f;
    }
    return v * s.amount;
}

float GlobalModulationSources::stepLfo (int lfo, bool noteOn, bool firstNote, float c) noexcept
{
    const auto& s = lfoSettings[(size_t) lfo];
    auto& st = lfoStates[(size_t) lfo];
    const bool oneShot = s.trigger == lfoTriggerOneShot;
    const bool triggered = isTriggered (s.trigger);

    // Note and one-shot restart on each note-on, even while others are held; phrase restarts only
    // when a note begins after none was held.
    const bool fires = ((s.trigger == lfoTriggerNote || oneShot) && noteOn) || (s.trigger == lfoTriggerPhrase && firstNote);
    if (fires)
    {
        st.elapsed = 0.0f;
        if (oneShot)
        {
            // A one-shot carries its start phase in the accumulator, because its output phase is
            // the accumulator itself. The others restart from 0 and have the start phase added on
            // output. Reverse mirrors it: a start of 0.25 begins at 0.75 and runs down to 0.
            st.accumulator = clampUnit (s.direction == lfoReverse ? 1.0f - s.startPhase : s.startPhase);
            st.glideLeft = 0.02f;
        }
        else
        {
            st.accumulator = 0.0f;
        }
        st.movingUp = s.direction != lfoReverse;
    }

    st.elapsed += c;
    bool newCycle = false;
    // The phase stands still during a triggered LFO's delay, so its cycle begins when the delay
    // ends.
    if (! (triggered && st.elapsed < s.delaySeconds))
    {
        const float d = c * s.rateHz;
        const float acc = st.accumulator;
        if (s.direction == lfoPingPong)
        {
            st.accumulator = stepPhasePingPong (acc, d, oneShot, st.movingUp, newCycle);
        }
        else if (s.direction == lfoReverse)
        {
            st.accumulator = stepPhaseBackward (acc, d, oneShot, newCycle);
        }
        else
        {
            st.accumulator = stepPhaseForward (acc, d, oneShot, newCycle);
        }
    }

    st.outputPhase = oneShot ? st.accumulator : wrapUnit (st.accumulator + s.startPhase);
    float v = sampleLfoShape (lfo, st.outputPhase, newCycle);
    // The rise is a linear fade-in counted from the end of the delay. With a delay of 0.1 s and a
    // rise of 0.4 s, 0.3 s after the note the factor is 0.5. During the delay the quotient is
    // negative and is clamped to 0, which mutes the LFO.
    if (triggered)
        v *= juce::jlimit (0.0f, 1.0f, (st.elapsed - s.delaySeconds) / std::max (s.riseSeconds, 0.001f));

    st.smoothState += (v - st.smoothState) * s.smoothCoef;
    float out = s.smooth > 1.0e-4f ? st.smoothState : v;

    if (st.glideLeft > 0.0f)
    {
        // A one-pole glide with a 4 ms time constant hides the jump of a one-shot restart. It runs
        // for 20 ms, five time constants, after which under 1 % of the jump remains.
        const float k = juce::jlimit (0.0f, 1.0f, 1.0f - std::exp (-c / 0.004f));
        out = st.glide + (out - st.glide) * k;
        st.glide = out;
        st.glideLeft -= c;
    }
    else
    {
        // Following the output outside a glide gives the next restart its starting value.
        st.glide = out;
    }

    // The unipolar mapping comes last, so the smoothing and glide states stay bipolar and
    // switching the option does not disturb them. -0.5 is put out as 0.25.
    return s.unipolar != 0 ? out * 0.5f + 0.5f : out;
}

// stepLfo for a stretch in which no note starts, so there is no restart to handle. Any change to
// the stages or their order has to be made in both, or the sound would differ between samples with
// and without MIDI. The direction is a template argument so that it is not tested for each sample.
template <int direction>
void GlobalModulationSources::runLfo (int lfo, float* out, int n, float c) noexcept
{
    const LfoSettings s = lfoSettings[(size_t) lfo];
    LfoState st = lfoStates[(size_t) lfo];
    const bool oneShot = s.trigger == lfoTriggerOneShot;
    const bool triggered = isTriggered (s.trigger);
    const float d = c * s.rateHz;

    // The shape's points as sampleLfoShape picks them: drawn, random, or built in.
    const int custom = curves != nullptr ? curves->lfoShapeCount (lfo).load (std::memory_order_acquire) : 0;
    const bool random = custom < 1 && s.shape == lfoRandomShape;
    const CurvePoint* points = nullptr;
    int count = 0;
    const float* levelOffsets = nullptr;
    const float* curveOffsets = nullptr;
    if (custom >= 1)
    {
        points = curves->lfoShapePoints (lfo);
        count = std::min (custom, (int) maxCurvePoints);
        levelOffsets = nodeOffsetsActive ? nodeLevelOffsets : nullptr;
        curveOffsets = nodeOffsetsActive ? nodeCurveOffsets : nullptr;
    }
    else if (! random)
    {
        const auto& list = lfoshapes::shape (s.shape);
        points = list.data();
        count = (int) list.size();
    }

    // The phase moves little per sample, so the last segment nearly always still holds it.
    const bool ascending = curvePointsAscending (points, count);
    int segment = -1;

    const float k = (float) (s.steps - 1);
    const float rise = std::max (s.riseSeconds, 0.001f);
    const bool smoothed = s.smooth > 1.0e-4f;
    const float glideK = st.glideLeft > 0.0f ? juce::jlimit (0.0f, 1.0f, 1.0f - std::exp (-c / 0.004f)) : 0.0f;

    // In pieces: the phases one after another, the shape's values over them, then the serial stages.
    constexpr int piece = 64;
    // times keeps each sample's elapsed time for the rise, which is applied in a later loop when
    // st.elapsed has already reached the end of the piece.
    float phases[piece], values[piece], times[piece];
    for (int first = 0; first < n; first += piece)
    {
        const int m = std::min (piece, n - first);
        for (int i = 0; i < m; ++i)
        {
            st.elapsed += c;
            bool newCycle = false;
            if (! (triggered && st.elapsed < s.delaySeconds))
            {
                const float acc = st.accumulator;
                if constexpr (direction == lfoPingPong)
                {
                    st.accumulator = stepPhasePingPong (acc, d, oneShot, st.movingUp, newCycle);
                }
                else if constexpr (direction == lfoReverse)
                {
                    st.accumulator = stepPhaseBackward (acc, d, oneShot, newCycle);
                }
                else
                {
                    st.accumulator = stepPhaseForward (acc, d, oneShot, newCycle);
                }
            }

            st.outputPhase = oneShot ? st.accumulator : wrapUnit (st.accumulator + s.startPhase);
            phases[i] = st.outputPhase;
            times[i] = st.elapsed;
            if (random)
            {
                // The draw belongs in the phase loop, as newCycle is known only here; the later
                // loops see finished values.
                if (newCycle)
                    st.heldRandom = 2.0f * sharedRandom.nextFloat() - 1.0f;
                values[i] = st.heldRandom;
            }
        }
        if (! random)
            evaluateCurveRun (points, count, phases, values, m, levelOffsets, curveOffsets, ascending, segment);

        // Without steps, a trigger's rise or a glide, only the amount and the smoothing remain.
        if (! triggered && s.steps <= 1 && ! (st.glideLeft > 0.0f))
        {
            const float amount = s.amount, coef = s.smoothCoef;
            const bool unipolar = s.unipolar != 0;
            float smooth = st.smoothState, o = st.glide;
            for (int i = 0; i < m; ++i)
            {
                const float v = values[i] * amount;
                smooth += (v - smooth) * coef;
                o = smoothed ? smooth : v;
                out[first + i] = unipolar ? o * 0.5f + 0.5f : o;
            }
            st.smoothState = smooth;
            st.glide = o;
            continue;
        }

        for (int i = 0; i < m; ++i)
        {
            float v = values[i];
            if (s.steps > 1)
                v = std::round ((v + 1.0f) * 0.5f * k) * 2.0f / k - 1.0f;
            v = v * s.amount;
            if (triggered)
                v *= juce::jlimit (0.0f, 1.0f, (times[i] - s.delaySeconds) / rise);

            st.smoothState += (v - st.smoothState) * s.smoothCoef;
            float o = smoothed ? st.smoothState : v;

            if (st.glideLeft > 0.0f)
            {
                o = st.glide + (o - st.glide) * glideK;
                st.glide = o;
                st.glideLeft -= c;
            }
            else
            {
                st.glide = o;
            }
            out[first + i] = s.unipolar != 0 ? o * 0.5f + 0.5f : o;
        }
    }
    // The run worked on a copy. Writing it back lets the next stepLfo or runLfo continue from this
    // phase, smoothing and glide.
    lfoStates[(size_t) lfo] = st;
}

void GlobalModulationSources::runLfo (int lfo, float* out, int n, float c) noexcept
{
    switch (lfoSettings[(size_t) lfo].direction)
    {
        case lfoReverse: runLfo<lfoReverse> (lfo, out, n, c); break;
        case lfoPingPong: runLfo<lfoPingPong> (lfo, out, n, c); break;
        default: runLfo<lfoForward> (lfo, out, n, c); break;
    }
}

// Moves an LFO without a sample stream over the whole block in one step. computeSources uses it
// only for free-running LFOs that are not ping-pong, so it has no delay, rise, restart or turning
// point to deal with.
void GlobalModulationSources::advanceLfoBlock (int lfo, int n, float c) noexcept
{
    const auto& s = lfoSettings[(size_t) lfo];
    auto& st = lfoStates[(size_t) lfo];
    st.elapsed += (float) n * c;

    const double moved = (double) s.rateHz * c * n;
    double a = s.direction == lfoReverse ? (double) st.accumulator - moved : (double) st.accumulator + moved;
    // floor wraps both directions and any number of cycles. In reverse, 0.1 - 0.3 = -0.2 has the
    // floor -1, which gives 0.8 and a new cycle.
    const double whole = std::floor (a);
    const bool newCycle = whole != 0.0;
    st.accumulator = (float) (a - whole);
    // A double just below 1 can round up to 1.0f in the conversion to float.
    if (st.accumulator >= 1.0f)
        st.accumulator = 0.0f;
    st.movingUp = s.direction != lfoReverse;
    st.outputPhase = wrapUnit (st.accumulator + s.startPhase);

    const float v = sampleLfoShape (lfo, st.outputPhase, newCycle);
    // Smoothing is skipped here, so both states take the present value. Should the LFO get a
    // stream in a later block, it then continues from there and not from an old level.
    st.smoothState = v;
    st.glide = v;
    block.value[srcLfo1 + lfo] = s.unipolar != 0 ? v * 0.5f + 0.5f : v;
}

//==============================================================================
bool GlobalModulationSources::keepTrackersAndMacros (const ModulationSourceInputs& in) noexcept
{
    if (in.parameterGeneration == nullptr || in.router == nullptr)
        return false;

    const SettledKey key { readGeneration (in.parameterGeneration), in.router->getCompileCount() };
    const bool held = heldCount > 0;
    // The key does not cover edits of a drawn shape, so a single drawn tracker shape is enough to
    // have the values computed in every block.
    bool drawn = false;
    for (int t = 0; t < 4 && curves != nullptr; ++t)
        drawn = drawn || curves->trackerShapeCount (t).load (std::memory_order_acquire) > 0;
    if (trackerMacroInputs.unchanged (key) && ! drawn && sameBits (trackedNote, in.note)
        && sameBits (trackedVelocity, in.velocity) && trackedHeld == held)
        return true;

    bool routed = drawn;
    for (int t = 0; t < 4; ++t)
        routed = routed || in.router->isRouted (dstTrackerLevel1 + t);
    for (int m = 0; m < 8; ++m)
        routed = routed || in.router->isRouted (dstMacro1 + m);
    // The new inputs are recorded before the values exist. After a false result the caller must
    // therefore run computeTrackers and computeMacros, or the next block would keep outdated
    // values.
    trackerMacroInputs.computed (key, routed);
    trackedNote = in.note;
    trackedVelocity = in.velocity;
    trackedHeld = held;
    return false;
}

void GlobalModulationSources::computeTrackers (const ModulationSourceInputs& in) noexcept
{
    // The sample loop has not run yet, so this is the held state at the end of the previous block.
    const bool held = heldCount > 0;
    for (int t = 0; t < 4; ++t)
    {
        float c = 0.0f;
        switch (choiceOf (globals.trackerSource[t], 5))
        {
            case 0: c = in.note; break;
            case 1:
            case 2: c = in.velocity; break;
            case 3: c = held ? 1.0f : 0.0f; break;
            default: c = held ? 0.0f : 1.0f; break;
        }

        float v;
        const int count = curves != nullptr ? std::min ((int) maxCurvePoints, curves->trackerShapeCount (t).load (std::memory_order_acquire)) : 0;
        if (count <= 0)
        {
            v = 2.0f * c - 1.0f;
        }
        else
        {
            const CurvePoint* p = curves->trackerShapePoints (t);
            if (count == 1)
            {
                v = 2.0f * p[0].y - 1.0f;
            }
            else
            {
                int j = 1;
                // Finds the first point at or beyond c, starting from the second and stopping at
                // the last, so p[j - 1] and p[j] always exist.
                while (j < count - 1 && p[j].x < c)
                    ++j;
                // The clamp holds the end values outside the drawn range, and the 0.0001 floor
                // avoids a division by zero when two points share an x. Between x = 0.2 and x =
                // 0.7, c = 0.45 gives 0.5. The bend is taken from the segment's right-hand point.
                const float t0 = juce::jlimit (0.0f, 1.0f, (c - p[j - 1].x) / std::max (p[j].x - p[j - 1].x, 0.0001f));
                v = 2.0f * (p[j - 1].y + (p[j].y - p[j - 1].y) * shapeCurve (t0, p[j].curve)) - 1.0f;
            }
        }

        if (paramOr (globals.trackerUnipolar[t], 0.0f) > 0.5f)
            v = (v + 1.0f) * 0.5f;
        block.value[srcTrack1 + t] = clampUnit (paramOr (globals.trackerLevel[t], 1.0f) + offsetAt (in.offsets, dstTrackerLevel1 + t)) * v;
    }
}

void GlobalModulationSources::computeMacros (const ModulationSourceInputs& in) noexcept
{
    for (int m = 0; m < 8; ++m)
    {
        // The offset is added before the bipolar mapping and so counts double there: a macro at
        // 0.75 reads 0.5, and an offset of 0.1 lifts it to 0.7.
        const float v = clampUnit (paramOr (globals.macros[m], 0.0f) + offsetAt (in.offsets, dstMacro1 + m));
        block.value[srcMacro1 + m] = paramOr (globals.macroBipolar[m], 0.0f) > 0.5f ? 2.0f * v - 1.0f : v;
    }
}

// The node offsets and the sources that take one value a block.
void GlobalModulationSources::blockRateSources (const ModulationSourceInputs& in) noexcept
{
    // Found anew for each block. With all offsets at zero the curve evaluation is given null
    // pointers in place of the two arrays.
    nodeOffsetsActive = false;
    for (int s = 0; s < 16; ++s)
    {
        nodeLevelOffsets[s] = offsetAt (in.offsets, dstNodeLevel1 + s);
        nodeCurveOffsets[s] = offsetAt (in.offsets, dstNodeCurve1 + s);
        nodeOffsetsActive = nodeOffsetsActive || nodeLevelOffsets[s] != 0.0f || nodeCurveOffsets[s] != 0.0f;
    }

    // Block-rate sources.
    block.value[srcArp] = in.arpSounding ? 1.0f : 0.0f;
    block.value[srcVelocity] = in.velocity;
    // Until a message has arrived, the rest parameter supplies the value; the mod wheel works the
    // same way.
    block.value[srcAftertouch] = in.aftertouchReceived ? in.aftertouch : paramOr (modulators.aftertouchRest, 0.0f);
    block.value[srcModwheel] = in.modwheelReceived ? in.modwheel : paramOr (modulators.modwheelRest, 0.0f);
    block.value[srcExpression] = in.expression;
    block.value[srcSequencer] = in.sequencerSounding ? 1.0f : 0.0f;
    block.value[srcExternal] = clampUnit (in.externalLevel);
    for (int k = 0; k < 4; ++k)
    {
        block.value[srcCc1 + k] = in.controllers[k];
        block.value[srcLane1 + k] = in.lanes[k];
    }
}

// The block's last values and per-sample streams; the LFOs without a stream advance over the block.
void GlobalModulationSources::publishSources (int n, float c, const bool* perSampleLfo) noexcept
{
    for (int l = 0; l < numGlobalLfos; ++l)
    {
        // A null stream leaves only the block's single value for this source.
        if (! perSampleLfo[l])
        {
            advanceLfoBlock (l, n, c);
            block.perSample[srcLfo1 + l] = nullptr;
        }
        else
        {
            // An empty block has no last sample, so the stream is null and the value of the
            // previous block stays.
            block.perSample[srcLfo1 + l] = n > 0 ? lfoSamples[l] : nullptr;
            if (n > 0)
                block.value[srcLfo1 + l] = lfoSamples[l][n - 1];
        }
        lfoPhases[(size_t) l].store (lfoStates[(size_t) l].outputPhase, std::memory_order_relaxed);
    }

    for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
    {
        block.perSample[srcModEnvelope[e]] = n > 0 ? envelopeSamples[e] : nullptr;
        block.value[srcModEnvelope[e]] = n > 0 ? envelopeSamples[e][n - 1] : envelopes.getValue (e);
    }
    block.perSample[srcVoiceRandom] = n > 0 ? randomSamples : nullptr;
}

const ModSourceBlock& GlobalModulationSources::computeSources (const juce::MidiBuffer& midi, int n,
                                                               const ModulationSourceInputs& in,
                                                               const std::array<bool, numModSources>& used) noexcept
{
    // The streams hold capacity samples each, so a longer block is cut to what prepare made room
    // for.
    n = juce::jlimit (0, capacity, n);
    const float c = 1.0f / (float) (in.sampleRate > 0.0 ? in.sampleRate : 44100.0);

    blockRateSources (in);

    const bool keptTrackersAndMacros = keepTrackersAndMacros (in);
    if (! keptTrackersAndMacros)
        computeTrackers (in);
    // With no note before or now, no MIDI and every envelope at rest, no envelope runs in this
    // block, and an envelope at rest reads as 0 whatever its settings: the set-up waits for a
    // block that runs them.
    const bool envelopesRest = midi.isEmpty() && ! wasHeld && heldCount == 0 && envelopes.allIdle();
    if (! envelopesRest)
        envelopes.prepare (in.sampleRate, in.bpm, in.offsets);
    if (! keptTrackersAndMacros)
        computeMacros (in);
    syncLfoPhases (in);

    bool perSampleLfo[numGlobalLfos] {};
    for (int i = 0; i < numGlobalLfos; ++i)
    {
        const auto& s = lfoSettings[(size_t) i];
        // A stream is needed when the source is used, and also when the one-step advance cannot
        // follow the LFO: other triggers than free need their timing within the block, and
        // ping-pong has to turn.
        perSampleLfo[i] = used[(size_t) (srcLfo1 + i)] || s.trigger != lfoTriggerFree || s.direction == lfoPingPong;
    }

    // The sample loop: the held-note state from the synthesiser's MIDI, envelopes, LFOs.
    auto event = midi.cbegin();
    const auto end = midi.cend();
    float envelopeValues[ModEnvelopeBank::numEnvelopes] {};
    // With no note held before or now and every envelope idle, a step would only give zeros.
    bool envelopesIdle = ! wasHeld && envelopes.allIdle();
    bool anyPerSampleLfo = false;
    for (const bool perSample : perSampleLfo)
        anyPerSampleLfo = anyPerSampleLfo || perSample;

    // No note, no MIDI and nothing per sample: the streams hold still over the block.
    if (event == end && envelopesIdle && heldCount == 0 && ! anyPerSampleLfo)
    {
        const float random = block.value[srcVoiceRandom];
        // The streams still hold the last idle fill, so they are written again only for a longer
        // block or another random value.
        if (idleStreamLength < n || ! sameBits (idleRandom, random))
        {
            for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
                std::fill (envelopeSamples[e], envelopeSamples[e] + n, 0.0f);
            std::fill (randomSamples, randomSamples + n, random);
            idleStreamLength = n;
            idleRandom = random;
        }
    }
    else
    {
        // This branch overwrites the streams, so the next idle block must fill them again.
        idleStreamLength = 0;
        // A sample with MIDI events, stepped one by one.
        auto stepSample = [&] (int i) noexcept
        {
            bool noteOn = false;
            // Takes the events due at or before sample i, so several on one sample act together in
            // that single step.
            for (; event != end && (*event).samplePosition <= i; ++event)
            {
                const auto m = (*event).getMessage();
                if (m.isNoteOn())
                {
                    ++heldCount;
                    lastRandom = 2.0f * voiceRandom.nextFloat() - 1.0f;
                    // Stored in the block as well, so that the runs without MIDI repeat this
                    // note's value until the next note-on.
                    block.value[srcVoiceRandom] = lastRandom;
                    noteOn = true;
                }
                else if (m.isNoteOff())
                {
                    // Held at 0, because a note-off without its note-on would otherwise make the
                    // count negative and hide the next note.
                    heldCount = std::max (0, heldCount - 1);
                }
                else if (m.isController() && (m.getControllerNumber() == 120 || m.getControllerNumber() == 123))
                {
                    heldCount = 0;
                }
            }

            const bool held = heldCount > 0;
            const bool firstNote = held && ! wasHeld;
            if (envelopesIdle && ! held)
            {
                for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
                    envelopeSamples[e][i] = 0.0f;
            }
            else
            {
                envelopes.step (held, wasHeld, firstNote, noteOn, envelopeValues);
                for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
                    envelopeSamples[e][i] = envelopeValues[e];
                envelopesIdle = ! held && envelopes.allIdle();
            }
            randomSamples[i] = block.value[srcVoiceRandom];

            for (int l = 0; l < numGlobalLfos; ++l)
                if (perSampleLfo[l])
                    lfoSamples[l][i] = stepLfo (l, noteOn, firstNote, c);

            // Updated last, since the envelopes and firstNote compare this sample with the one
            // before it.
            wasHeld = held;
        };

        int i = 0;
        while (i < n)
        {
            // Splits the block at the events. With one event at sample 100 of 256, a run covers 0
            // to 99, stepSample handles 100 and a second run covers 101 to 255.
            int runEnd = n;
            if (event != end)
            {
                const int at = (*event).samplePosition;
                if (at > i)
                    runEnd = std::min (at, n);
                else
                {
                    stepSample (i);
                    ++i;
                    continue;
                }
            }

            // A run without MIDI: the held state stays and no note starts.
            const int len = runEnd - i;
            const bool held = heldCount > 0;
            if (envelopesIdle && ! held)
            {
                for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
                    std::fill (envelopeSamples[e] + i, envelopeSamples[e] + runEnd, 0.0f);
            }
            else
            {
                envelopes.run (held, envelopeSamples, i, len);
                // Once released and at rest, the envelopes are filled with zeros from the next
                // stretch on, until a note is held again.
                envelopesIdle = ! held && envelopes.allIdle();
            }
            std::fill (randomSamples + i, randomSamples + runEnd, block.value[srcVoiceRandom]);
            for (int l = 0; l < numGlobalLfos; ++l)
                if (perSampleLfo[l])
                    runLfo (l, lfoSamples[l] + i, len, c);
            i = runEnd;
        }
    }

    // Comes after the loop because the block's values are the last samples of the finished
    // streams.
    publishSources (n, c, perSampleLfo);

    // The reference is to a member whose streams point into storage, so its contents last only
    // until the next computeSources or prepare.
    return block;
}
} // namespace vantorel
