/*
 * Runs the global mod envelopes from the held-note state, one sample at a time or for a stretch
 * without MIDI. Once per block, prepare turns parameters, modulation offsets and curve nodes into
 * each envelope's settings and reads its trigger mode; step and run then advance the same envelope
 * objects, so they expect prepare to have run for the block. The sign of an envelope's segment is
 * the state they share: below 0 the envelope is idle and its value is 0. Values leave clamped to
 * 0..1, and the query methods read whatever the last tick left.
 */
#include "engine/modulation/ModEnvelopeBank.h"

#include "engine/core/Envelope.h"
#include "engine/core/ModDestinations.h"
#include "engine/modulation/CurveShapeStore.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// Destinations of the four stages of each mod envelope, and of the node slots.
constexpr const int (&stageDestinations)[8] = destModEnvelopeAttacks;
constexpr int firstCurveDestination = firstEnvelopeCurveDestination;

// A null offsets array means no modulation, so every offset reads as 0. Relaxed order is enough
// for single values that guard no other data.
float offsetAt (const std::atomic<float>* offsets, int destination) noexcept
{
    return offsets != nullptr ? offsets[destination].load (std::memory_order_relaxed) : 0.0f;
}

// Splits 0..1 into count equal bands: with count 3, a value of 0.5 gives 1.5 and so choice 1. A
// value of 1.0 would give 3, one past the end, hence the min with count - 1.
int choiceOf (ParamPtr p, int count) noexcept
{
    const float x = juce::jlimit (0.0f, 1.0f, paramOr (p, 0.0f));
    return std::min ((int) (x * (float) count), count - 1);
}

// While notes stay held and none starts, a step only re-triggers an envelope that went idle.
// True when that cannot happen: it passes its sustain point (and never re-triggers), is
// parked, or is on its way to a sustain point that holds or loops back ahead of it.
bool neverIdlesWhileHeld (const Envelope& e) noexcept
{
    if (e.stages.through)
        return true;
    // An idle envelope, or one with no further point to run towards, may need a trigger within the
    // stretch.
    if (e.segment < 0 || e.segment + 1 >= e.curve.count)
        return false;
    if (e.holding)
        return true;
    const int s = e.curve.sustainIndex;
    // With the sustain point at 3 and the envelope in segment 1, the point is still ahead. The
    // envelope then holds there or jumps back to a loop start below 3, so it cannot reach its end
    // while the key is down.
    return e.keyHeld && ! e.stages.noSustain && s < e.curve.count && e.segment < s
           && (e.curve.loopMode == envelopeSustain || e.curve.loopStart < s);
}
} // namespace

struct ModEnvelopeBank::Impl
{
    Envelope envelopes[numEnvelopes];
    NodeOffsets nodeOffsets;
};

ModEnvelopeBank::ModEnvelopeBank (const ModulatorBindings& b, const CurveShapeStore* c)
    : impl (std::make_unique<Impl>()), bindings (b), curves (c)
{
    reset();
}

ModEnvelopeBank::~ModEnvelopeBank() = default;

void ModEnvelopeBank::reset() noexcept
{
    for (auto& e : impl->envelopes)
        e.reset();
}

void ModEnvelopeBank::prepare (double sampleRate, double bpm, const std::atomic<float>* offsets) noexcept
{
    auto& nodeOffsets = impl->nodeOffsets;
    for (int s = 0; s < numEnvelopeNodeSlots; ++s)
    {
        nodeOffsets.levelOffsets[s] = offsetAt (offsets, firstNodeLevelDestination + s);
        nodeOffsets.curveOffsets[s] = offsetAt (offsets, firstNodeCurveDestination + s);
    }
    nodeOffsets.updateActive();

    for (int i = 0; i < numEnvelopes; ++i)
    {
        auto& envelope = impl->envelopes[i];
        // A rate of 0 or less falls back to 44100, so the envelope never gets an unusable one.
        envelope.setSampleRate (sampleRate > 0.0 ? sampleRate : 44100.0);

        const auto defaults = envelopeStageDefaults (firstModEnvelopeSlot + i);
        const auto& stages = bindings.modEnvelopeStages[i];
        const int d = stageDestinations[i];

        EnvelopeSetup setup;
        setup.values = { paramOr (stages[0], defaults.attack), paramOr (stages[1], defaults.decay),
                         paramOr (stages[2], defaults.sustain), paramOr (stages[3], defaults.release) };
        setup.modulation.attack = offsetAt (offsets, d);
        setup.modulation.decay = offsetAt (offsets, d + 1);
        setup.modulation.sustain = offsetAt (offsets, d + 2);
        setup.modulation.release = offsetAt (offsets, d + 3);
        // Curve offsets are packed three to an envelope: envelope 2 reads first + 6, + 7 and + 8.
        setup.modulation.curveAttack = offsetAt (offsets, firstCurveDestination + 3 * i);
        setup.modulation.curveDecay = offsetAt (offsets, firstCurveDestination + 3 * i + 1);
        setup.modulation.curveRelease = offsetAt (offsets, firstCurveDestination + 3 * i + 2);
        setup.note = 60;
        setup.noSustain = false;
        setup.bpm = bpm;
        if (curves != nullptr)
        {
            const auto& nodes = curves->getEngineEnvelopeNodes (i);
            // The count is loaded before the nodes are handed over. Below 1 the setup keeps its
            // own node defaults; above the maximum the list is cut.
            const int count = nodes.count.load (std::memory_order_acquire);
            if (count >= 1)
            {
                setup.nodes = nodes.nodes;
                setup.nodeCount = std::min (count, maxEngineEnvelopeNodes);
            }
        }
        // All envelopes share the one set of node offsets in Impl, which outlives this local
        // setup.
        setup.nodeOffsets = &nodeOffsets;
        setupEnvelope (envelope, bindings.modEnvelopeSettings[i], setup);

        triggerModes[i] = choiceOf (bindings.modEnvelopeTriggers[i], 3);
    }
}

void ModEnvelopeBank::step (bool held, bool wasHeld, bool firstNote, bool noteOn, float* values) noexcept
{
    for (int i = 0; i < numEnvelopes; ++i)
    {
        auto& e = impl->envelopes[i];
        const bool through = e.stages.through;

        if (held)
        {
            const int mode = triggerModes[i];
            const bool fires = (mode == modEnvelopePhrase && firstNote) || (mode == modEnvelopeNote && noteOn);
            // An idle envelope restarts while a note is held, even in legato mode. One that passes
            // its sustain point has to wait for its mode to fire, or it would repeat for as long
            // as the key is down.
            if (fires || (e.segment < 0 && ! through))
                e.trigger(); // continues from the current value
        }
        else if (wasHeld)
        {
            if (through)
                e.keyHeld = false; // passes its sustain point, so it never jumps
            else
                e.release();
        }

        values[i] = juce::jlimit (0.0f, 1.0f, e.tick());
        if (e.segment < 0)
            values[i] = 0.0f;
    }
}

void ModEnvelopeBank::run (bool held, float* const* rows, int offset, int n) noexcept
{
    for (int i = 0; i < numEnvelopes; ++i)
    {
        auto& e = impl->envelopes[i];
        float* out = rows[i] + offset;
        // With no key held nothing may re-trigger, and an envelope that cannot idle needs no
        // re-trigger, so both can be rendered as a block.
        if (! held || neverIdlesWhileHeld (e))
        {
            // A parked envelope fills the block with one level: one clamp does.
            float level = 0.0f;
            if (n > 0 && e.takeParkedLevel (level))
            {
                std::fill (out, out + n, juce::jlimit (0.0f, 1.0f, level));
                continue;
            }
            // Ticks that reach idle give 0, as process fills.
            e.process (out, n);
            for (int k = 0; k < n; ++k)
                out[k] = juce::jlimit (0.0f, 1.0f, out[k]);
            continue;
        }

        const bool through = e.stages.through;
        // Follows step for a held key without a new note: an envelope that goes idle at sample k
        // gives 0 there and starts again at k + 1.
        for (int k = 0; k < n; ++k)
        {
            if (e.segment < 0 && ! through)
                e.trigger();
            out[k] = juce::jlimit (0.0f, 1.0f, e.tick());
            if (e.segment < 0)
                out[k] = 0.0f;
        }
    }
}

bool ModEnvelopeBank::isRunning (int envelope) const noexcept
{
    return impl->envelopes[envelope].segment >= 0;
}

bool ModEnvelopeBank::allIdle() const noexcept
{
    for (int i = 0; i < numEnvelopes; ++i)
        if (impl->envelopes[i].segment >= 0)
            return false;
    return true;
}

float ModEnvelopeBank::getValue (int envelope) const noexcept
{
    const auto& e = impl->envelopes[envelope];
    // The segment decides, not the output, so an idle envelope reads 0 whatever level it last
    // held.
    return e.segment >= 0 ? juce::jlimit (0.0f, 1.0f, e.output) : 0.0f;
}

EnvelopePlayhead ModEnvelopeBank::getPlayhead (int envelope) const noexcept
{
    EnvelopePlayhead p;
    const auto& e = impl->envelopes[envelope];
    const int seg = e.segment;
    if (seg < 0 || seg + 1 >= e.curve.count)
        return p;

    // Maps progress within the segment to the curve's x axis: between points at 0.2 and 0.6, a
    // progress of 0.5 gives 0.4.
    const float progress = (float) std::min (e.position, 1.0);
    const float x0 = e.curve.points[seg].x, x1 = e.curve.points[seg + 1].x;
    p.position = x0 + (x1 - x0) * progress;
    // Dividing by the depth makes the level independent of it; a depth near 0 gives 0 instead of a
    // huge quotient.
    p.level = e.stages.depth > 1.0e-6f ? e.output / e.stages.depth : 0.0f;
    p.segment = (float) seg;
    p.startValue = e.startLevel;
    p.progress = e.position > 0.0 ? progress : 0.0f;
    return p;
}
} // namespace vantorel
