/*
 * Adds up one voice's modulation per destination: a global offset from the engine plus the voice's
 * own routes from trackers, per-voice LFOs and envelopes. attach stores the sources,
 * rebuildRouteFlags then notes which lists reach which destination, and the offset reads consult
 * those flags to skip lists that do not apply. Each route's source value is shaped, scaled by its
 * amount and summed, and the global amount scales the sum of the list. fillOffsets does the same
 * for a stretch of samples, in the same order of additions. The LFO state advances separately, one
 * sample per step.
 */
#include "engine/voice/VoiceModulation.h"

#include "engine/core/DspMath.h"
#include "engine/modulation/ModulationRouter.h"
#include "engine/voice/ParameterValueCache.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
const VoiceLfoSettings defaultVoiceLfoSettings[numVoiceLfos]{};

namespace
{
const RouteShapingGlobals neutralGlobals{};
const VoiceRouteList emptyList{};

// Envelopes are unipolar, so an envelope route has one flag: whether its own shape is neutral.
// Writers put it in either flag byte (the other stays 0).
inline bool envelopeRouteIdentity (const CompiledModRoute& r) noexcept
{
    return r.bipolar != 0 || r.identityShape != 0;
}

// A route's shape with its range and curve worked out once, for the samples of a stretch.
struct ShapedRoute
{
    bool passes, bipolar;
    float hi = 0.0f, lo = 0.0f, w = 1.0f;

    ShapedRoute (bool isBipolar, bool identity, float min, float max, float curve,
                 const RouteShapingGlobals& g) noexcept
        : passes (identity && g.identity), bipolar (isBipolar)
    {
        if (passes)
            return;
        // The middle curve, 0.5, gives exponent 1, a straight line; 0 gives 2^-2 = 0.25 and 1
        // gives 2^2 = 4. A global curve of 1 shifts the route's own by 0.5.
        const float c = clamp01 (curve + g.curve * 0.5f);
        hi = clamp01 (max + g.max);
        lo = clamp01 (min + g.min);
        w = std::exp2 ((c - 0.5f) * 4.0f);
    }

    float operator() (float v) const noexcept
    {
        if (passes)
            return v;
        // A bipolar value is shaped in 0..1 and mapped back at the end: with range 0..0.5 and w =
        // 1, an input of 0 becomes 0.5, then 0.25, and returns as -0.5.
        if (bipolar)
            v = (v + 1.0f) * 0.5f;
        // The clamp keeps pow from a negative base, which gives NaN for a fractional exponent.
        // With w = 1 the value goes on unclamped.
        if (w != 1.0f)
            v = std::pow (clamp01 (v), w);
        // hi may lie below lo, which inverts the source: lo = 1 and hi = 0 give 1 - v.
        v = (hi - lo) * v + lo;
        return bipolar ? 2.0f * v - 1.0f : v;
    }
};
} // namespace

float shapeRoute (float v, bool bipolar, bool identity, float min, float max, float curve,
                  const RouteShapingGlobals& g) noexcept
{
    return ShapedRoute (bipolar, identity, min, max, curve, g) (v);
}

VoiceModulation::VoiceModulation() noexcept = default;

void VoiceModulation::attach (const EngineState* e, const VoiceEngineInputs* in) noexcept
{
    engine = e;
    inputs = in != nullptr ? in->modulation : nullptr;
    // Keeps the address of the slot, not the pointer in it, so takeActiveFlags picks up a flag
    // array swapped in later. The route flags still describe the previous inputs until
    // rebuildRouteFlags runs.
    anyRouteSlot = inputs != nullptr ? &inputs->anyRoute : nullptr;
    heldSlot = inputs != nullptr ? &inputs->globalHeld : nullptr;
    lfos = in != nullptr ? in->voiceLfos : nullptr;
    takeActiveFlags();
}

void VoiceModulation::takeActiveFlags() noexcept
{
    activeFlags = anyRouteSlot != nullptr ? *anyRouteSlot : nullptr;
}

void VoiceModulation::beginRenderCall() noexcept
{
    takeActiveFlags();
    if (engine != nullptr && engine->valueCache != nullptr)
    {
        cacheGeneration = engine->valueCache->generationForCall();
        cacheOn = true;
    }
    else
    {
        cacheGeneration = 0;
        cacheOn = false;
    }
}

//==============================================================================
float VoiceModulation::blockOffset (int d) const noexcept
{
    if (!isActive (d) || engine == nullptr || engine->modulationOffsets == nullptr)
        return 0.0f;
    return engine->modulationOffsets[d].load (std::memory_order_relaxed);
}

float VoiceModulation::modulationOffset (int d, int column, const float* envelopeLevels) const noexcept
{
    if (!isActive (d))
        return 0.0f;

    float offset = 0.0f;
    const auto* matrix = engine != nullptr ? engine->modulationBuffer : nullptr;
    // The matrix cell replaces the block offset and is not added to it. A negative column, one
    // past the end or a destination without a row falls back to the block offset.
    if (column >= 0 && matrix != nullptr && d < matrix->getNumChannels() && column < matrix->getNumSamples())
        offset = matrix->getReadPointer (d)[column];
    else if (engine != nullptr && engine->modulationOffsets != nullptr)
        offset = engine->modulationOffsets[d].load (std::memory_order_relaxed);

    // fillOffsets adds trackers, LFOs and envelopes in this same order. Float sums depend on
    // order, so a change here has to be made there too.
    const auto bits = routeFlags (d);
    if ((bits & trackerRouteBit) != 0)
        offset += sumTrackerRoutes (d);
    if ((bits & voiceLfoRouteBit) != 0)
        offset += sumVoiceLfoRoutes (d);
    if ((bits & envelopeRouteBit) != 0)
        offset += sumEnvelopeRoutes (d, envelopeLevels);
    return offset;
}

float VoiceModulation::modulatedValue (ParamPtr source, int d, int column,
                                       const float* envelopeLevels) const noexcept
{
    if (source == nullptr)
        return 0.0f;
    return clamp01 (source->load (std::memory_order_relaxed) + modulationOffset (d, column, envelopeLevels));
}

//==============================================================================
template <typename SourceAt>
float VoiceModulation::sumList (const VoiceRouteList& list, int d, SourceAt&& sourceAt) const noexcept
{
    const auto& g = shapingGlobals();
    float sum = 0.0f;

    if (list.destinationStart != nullptr && list.destinationOrder != nullptr)
    {
        // destinationOrder holds route numbers grouped by destination: starts of 3 for d and 5 for
        // d + 1 visit entries 3 and 4, and equal starts mean no routes. Reading d + 1 needs one
        // start more than there are destinations.
        const int end = list.destinationStart[d + 1];
        for (int i = list.destinationStart[d]; i < end; ++i)
        {
            const auto& r = list.routes[list.destinationOrder[i]];
            sum += shapeRoute (sourceAt (r.source), r.bipolar != 0, r.identityShape != 0, r.min, r.max,
                               r.curve, g) *
                   r.amount;
        }
    }
    else
    {
        for (int i = 0; i < list.count; ++i)
        {
            const auto& r = list.routes[i];
            if (r.destination == d)
                sum += shapeRoute (sourceAt (r.source), r.bipolar != 0, r.identityShape != 0, r.min, r.max,
                                   r.curve, g) *
                       r.amount;
        }
    }
    // The global amount is relative: 0 leaves the sum as it is, -1 silences it and 1 doubles it.
    return (g.amount + 1.0f) * sum;
}

float VoiceModulation::sumTrackerRoutes (int d) const noexcept
{
    if (inputs == nullptr || d < 0 || d >= numModDestinations)
        return 0.0f;
    // An out-of-range source reads as 0 but is still shaped, so a unipolar route whose low end is
    // 0.2 adds 0.2 times its amount.
    return sumList (inputs->trackerRoutes, d,
                    [this] (int s) { return s >= 0 && s < numVoiceTrackerSources ? trackers[s] : 0.0f; });
}

float VoiceModulation::sumVoiceLfoRoutes (int d) const noexcept
{
    if (inputs == nullptr || d < 0 || d >= numModDestinations)
        return 0.0f;
    return sumList (inputs->lfoRoutes, d,
                    [this] (int s) { return s >= 0 && s < numVoiceLfos ? lfoValue[s] : 0.0f; });
}

float VoiceModulation::sumEnvelopeRoutes (int d, const float* levels) const noexcept
{
    if (inputs == nullptr || d < 0 || d >= numModDestinations)
        return 0.0f;

    const auto& list = inputs->envelopeRoutes;
    const auto& g = shapingGlobals();
    auto levelOf = [levels] (int s)
    { return levels != nullptr && s >= 0 && s < numVoiceEnvelopeSources ? levels[s] : 0.0f; };

    float sum = 0.0f;
    auto add = [&] (const CompiledModRoute& r)
    {
        // Bipolar is passed as false because that byte only carries the neutral-shape flag here.
        // sumList would take it for a bipolar source, so envelopes have their own loop.
        sum += shapeRoute (levelOf (r.source), false, envelopeRouteIdentity (r), r.min, r.max, r.curve, g) *
               r.amount;
    };

    if (list.destinationStart != nullptr && list.destinationOrder != nullptr)
    {
        const int end = list.destinationStart[d + 1];
        for (int i = list.destinationStart[d]; i < end; ++i)
            add (list.routes[list.destinationOrder[i]]);
    }
    else
    {
        for (int i = 0; i < list.count; ++i)
            if (list.routes[i].destination == d)
                add (list.routes[i]);
    }
    return (g.amount + 1.0f) * sum;
}

void VoiceModulation::fillOffsets (int d, int firstColumn, int count, const VoiceSourceStreams& streams,
                                   const float* envelopeLevels, float* out) const noexcept
{
    if (!isActive (d))
    {
        std::fill (out, out + count, 0.0f);
        return;
    }

    // Global part.
    const auto* matrix = engine != nullptr ? engine->modulationBuffer : nullptr;
    const float block = engine != nullptr && engine->modulationOffsets != nullptr
                            ? engine->modulationOffsets[d].load (std::memory_order_relaxed)
                            : 0.0f;
    if (firstColumn >= 0 && matrix != nullptr && d < matrix->getNumChannels())
    {
        const float* row = matrix->getReadPointer (d);
        // Samples past the matrix take the block offset, as in modulationOffset: with 512 columns,
        // a first column of 500 and a count of 32, 12 samples are copied and 20 filled.
        const int inside = std::clamp (matrix->getNumSamples() - firstColumn, 0, count);
        std::copy (row + firstColumn, row + firstColumn + inside, out);
        std::fill (out + inside, out + count, block);
    }
    else
    {
        std::fill (out, out + count, block);
    }

    const auto bits = routeFlags (d);
    // A set bit was derived from the lists in inputs, so the code below uses inputs without a null
    // test. That holds as long as the flags are rebuilt after each attach.
    if (bits == 0)
        return;

    const auto& g = shapingGlobals();
    const float scale = g.amount + 1.0f;

    if ((bits & trackerRouteBit) != 0)
    {
        const float s = sumTrackerRoutes (d);
        for (int n = 0; n < count; ++n)
            out[n] += s;
    }

    // Per-sample lists: each route adds its shaped stream, in list order, into a scratch sum.
    float sum[64];
    // streamOf returns a source's samples, or null after leaving its held value in constant.
    // Working in chunks of 64 lets the scratch sum live on the stack: a count of 150 runs as 64,
    // 64 and 22.
    auto addList = [&] (const VoiceRouteList& list, auto&& streamOf, bool envelopeList)
    {
        for (int chunk = 0; chunk < count; chunk += 64)
        {
            const int m = std::min (64, count - chunk);
            std::fill (sum, sum + m, 0.0f);

            auto addRoute = [&] (const CompiledModRoute& r)
            {
                const bool bipolar = envelopeList ? false : r.bipolar != 0;
                const bool identity = envelopeList ? envelopeRouteIdentity (r) : r.identityShape != 0;
                float constant = 0.0f;
                const float* stream = streamOf (r.source, constant);
                if (stream == nullptr)
                {
                    const float v =
                        shapeRoute (constant, bipolar, identity, r.min, r.max, r.curve, g) * r.amount;
                    for (int n = 0; n < m; ++n)
                        sum[n] += v;
                }
                else
                {
                    // Built once per route and chunk, so exp2 is not repeated for each sample.
                    const ShapedRoute shape (bipolar, identity, r.min, r.max, r.curve, g);
                    const float amount = r.amount;
                    const float* from = stream + chunk;
                    if (shape.passes)
                        for (int n = 0; n < m; ++n)
                            sum[n] += from[n] * amount;
                    else
                        for (int n = 0; n < m; ++n)
                            sum[n] += shape (from[n]) * amount;
                }
            };

            if (list.destinationStart != nullptr && list.destinationOrder != nullptr)
            {
                const int end = list.destinationStart[d + 1];
                for (int i = list.destinationStart[d]; i < end; ++i)
                    addRoute (list.routes[list.destinationOrder[i]]);
            }
            else
            {
                for (int i = 0; i < list.count; ++i)
                    if (list.routes[i].destination == d)
                        addRoute (list.routes[i]);
            }

            for (int n = 0; n < m; ++n)
                out[chunk + n] += scale * sum[n];
        }
    };

    if ((bits & voiceLfoRouteBit) != 0)
        addList (
            inputs->lfoRoutes,
            [&] (int s, float& constant) -> const float*
            {
                if (s < 0 || s >= numVoiceLfos)
                    return nullptr;
                constant = lfoValue[s];
                return streams.lfo[s];
            },
            false);

    if ((bits & envelopeRouteBit) != 0)
        addList (
            inputs->envelopeRoutes,
            [&] (int s, float& constant) -> const float*
            {
                if (s < 0 || s >= numVoiceEnvelopeSources)
                    return nullptr;
                constant = envelopeLevels != nullptr ? envelopeLevels[s] : 0.0f;
                return streams.envelopes[s];
            },
            true);
}

void VoiceModulation::collect (float* values, const float* envelopeLevels) const noexcept
{
    if (inputs == nullptr)
        return;

    // A destination met more than once is worked out again and overwritten with the same total,
    // never added to. Entries no route targets keep what they held.
    for (const auto* list : {&inputs->trackerRoutes, &inputs->lfoRoutes, &inputs->envelopeRoutes})
        for (int i = 0; i < list->count; ++i)
        {
            const int d = list->routes[i].destination;
            if (d >= 0 && d < numModDestinations)
                values[d] =
                    sumVoiceLfoRoutes (d) + sumTrackerRoutes (d) + sumEnvelopeRoutes (d, envelopeLevels);
        }
}

//==============================================================================
void VoiceModulation::rebuildRouteFlags() noexcept
{
    takeActiveFlags();
    // Clears just the destinations flagged last time, so the cost follows the number of routed
    // destinations and not the size of the table.
    for (int i = 0; i < flaggedCount; ++i)
        flags[flagged[i]] = 0;
    flaggedCount = 0;
    if (anyEnvelopeRouted)
        std::fill (std::begin (envelopeRouted), std::end (envelopeRouted), false);
    anyEnvelopeRouted = false;
    envelopeRoutedSlots = 0;

    // Without routes (most voices of most patches) there is nothing to flag.
    if (inputs == nullptr ||
        (inputs->trackerRoutes.count <= 0 && inputs->lfoRoutes.count <= 0 && inputs->envelopeRoutes.count <= 0))
    {
        indexed = true;
        return;
    }

    const VoiceRouteList* lists[3] = {&inputs->trackerRoutes, &inputs->lfoRoutes, &inputs->envelopeRoutes};
    indexed = true;
    for (const auto* list : lists)
        if (list->count > 0 && (list->destinationStart == nullptr || list->destinationOrder == nullptr))
            indexed = false;

    for (int k = 0; k < inputs->envelopeRoutes.count; ++k)
    {
        const int s = inputs->envelopeRoutes.routes[k].source;
        if (s >= 0 && s < numVoiceEnvelopeSources)
        {
            envelopeRouted[s] = anyEnvelopeRouted = true;
            envelopeRoutedSlots |= 1u << s;
        }
    }

    const std::uint8_t bitsOf[3] = {trackerRouteBit, voiceLfoRouteBit, envelopeRouteBit};
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < lists[l]->count; ++k)
        {
            const int d = lists[l]->routes[k].destination;
            if (d < 0 || d >= numModDestinations)
                continue;
            // Testing before the bit is set lists each destination once, which keeps flaggedCount
            // within the array. A destination with a tracker route and an envelope route ends up
            // with 1 | 4 = 5.
            if (flags[d] == 0)
                flagged[flaggedCount++] = d;
            flags[d] |= bitsOf[l];
        }
}

bool VoiceModulation::modEnvelopeUsed (int envelope) const noexcept
{
    return inputs != nullptr && inputs->modEnvelopeUsed != nullptr && envelope >= 0 && envelope < 8 &&
           inputs->modEnvelopeUsed[envelope] != 0;
}

const CurvePoint* VoiceModulation::envelopeNodes (int slot, int& count) const noexcept
{
    count = 0;
    if (inputs == nullptr || slot < 0 || slot >= numVoiceEnvelopeSources)
        return nullptr;
    const auto* nodes = inputs->envelopeNodes[slot];
    if (nodes == nullptr)
        return nullptr;
    // The acquire load makes visible any node writes that came before a release store of this
    // count.
    count = std::clamp (nodes->count.load (std::memory_order_acquire), 0, maxEngineEnvelopeNodes);
    return count > 0 ? nodes->nodes : nullptr;
}

const RouteShapingGlobals& VoiceModulation::shapingGlobals() const noexcept
{
    return inputs != nullptr ? inputs->globals : neutralGlobals;
}

//==============================================================================
const VoiceLfoSettings& VoiceModulation::lfoSettings (int lfo) const noexcept
{
    return lfos != nullptr ? lfos[lfo] : defaultVoiceLfoSettings[lfo];
}

bool VoiceModulation::voiceLfoActive (int lfo) const noexcept
{
    return lfoSettings (lfo).perVoice != 0;
}

bool VoiceModulation::anyVoiceLfoActive() const noexcept
{
    for (int i = 0; i < numVoiceLfos; ++i)
        if (voiceLfoActive (i))
            return true;
    return false;
}

void VoiceModulation::restartVoiceLfos (std::uint32_t seed) noexcept
{
    lfoRandom = seed;
    // A countdown of zero makes the step below draw a first target at once, so the LFOs set off
    // from 0 on the note's first sample.
    for (int i = 0; i < numVoiceLfos; ++i)
        lfoValue[i] = lfoTarget[i] = lfoCountdown[i] = 0.0f;
    stepVoiceLfos();
}

void VoiceModulation::stepVoiceLfos() noexcept
{
    for (int i = 0; i < numVoiceLfos; ++i)
    {
        const auto& s = lfoSettings (i);
        // LFOs that are not per voice draw nothing. The active ones share one generator in index
        // order, so switching one on changes the numbers the others get.
        if (s.perVoice == 0)
            continue;

        if (lfoCountdown[i] <= 0.0f)
        {
            // The state wraps at 32 bits, and its upper 24 bits map onto -1..1: 0 gives -1 and
            // 16777215 / 8388607.5 - 1 gives 1.
            lfoRandom = lfoRandom * 1664525u + 1013904223u;
            float r = (float)(lfoRandom >> 8) / 8388607.5f - 1.0f;
            if (s.steps >= 2)
            {
                // Snaps to evenly spaced levels that include both ends. With 3 steps span is 2, so
                // r = 0.2 becomes 1.2, rounds to 1 and gives 0. A single step would make span 0
                // and divide by it, hence the test for 2.
                const float span = (float)(s.steps - 1);
                r = std::round ((r + 1.0f) * 0.5f * span) * 2.0f / span - 1.0f;
            }
            lfoTarget[i] = r;
            // Adding instead of assigning carries the fraction over: a cycle of 100.5 samples runs
            // out at -0.5 after 101 steps, and the next starts at 100, so the average length
            // holds. The floor of 1 keeps a shorter cycle from driving the countdown ever further
            // below zero.
            lfoCountdown[i] += std::max (s.samplesPerCycle, 1.0f);
        }

        lfoCountdown[i] -= 1.0f;
        // Closes a fixed share of the gap per sample: with a coefficient of 0.25 and a target of
        // 0.8, the value goes from 0 to 0.2, then 0.35. A coefficient of 1 jumps straight there.
        lfoValue[i] += (lfoTarget[i] - lfoValue[i]) * s.smoothCoef;
    }
}
} // namespace vantorel
