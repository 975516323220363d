#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/voice/VoiceStageHelpers.h"

#include "engine/voice/PlainSlotReads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/SimdLayer.h"

// The voice's signal graph: the sources' sums into the three filter nodes and the lanes, the
// feedback paths into the filters, the nodes in the plan's order and the lane sums the output
// stage takes. Everything a stretch needs from the plan and the send parameters is gathered
// once per stretch; the per-sample work only adds.

namespace vantorel
{
using voicestages::isFilterModule;
using voicestages::switchOn;

namespace
{
// Source slot (source-mix order) to graph module.
inline int moduleOfSlot (int slot) noexcept
{
    if (slot == sourceSub)
        return moduleSub;
    return (slot & 1) == 0 ? moduleOsc1 + slot / 2 : moduleNoise1 + slot / 2;
}

// Graph module to source slot, or -1 for a module that is not a source.
inline int slotOfModule (int m) noexcept
{
    if (m >= moduleOsc1 && m <= moduleOsc3)
        return 2 * (m - moduleOsc1);
    if (m >= moduleNoise1 && m <= moduleNoise3)
        return 2 * (m - moduleNoise1) + 1;
    return m == moduleSub ? (int)sourceSub : -1;
}

// Counts one plan route out of a source into its routing.
inline void addSourceRoute (VoiceRouting::SourceRoutes& r, int to) noexcept
{
    if (isFilterModule (to))
        ++r.filterRoutes[to - moduleFilter1];
    else if (to == moduleFxSerial)
        r.toSerial = true;
    else if (to == moduleMasterFilter)
        r.toMaster = true;
    else if (to == moduleOut)
        r.toDirect = true;
}

// Which returned block a feedback route into a filter reads.
inline int returnOfModule (int m) noexcept
{
    if (m == moduleFxBusA)
        return laneBusAReturn;
    if (m == moduleFxBusB)
        return laneBusBReturn;
    return laneMainReturn; // fxser, mflt and out all hear the final output
}

// What a voice without an engine's plans renders along: nothing routed.
const RoutePlan emptyPlan;
} // namespace


//==============================================================================
const RoutePlan* VantorelVoice::activePlan() const noexcept
{
    if (engine->routePlans == nullptr || engine->activeRoutePlan == nullptr)
        return nullptr;
    const int index = engine->activeRoutePlan->load (std::memory_order_relaxed) != 0 ? 1 : 0;
    return &engine->routePlans[index];
}

// Unrouted sends (most of them) take the inline part.
inline VantorelVoice::StretchValue VantorelVoice::sendChunk (int d, ParamPtr source, bool zeroWhenUnbound,
                                                             bool directRead, EnvelopeTiming timing,
                                                             float* stream, float& constant) noexcept
{
    if (source == nullptr && zeroWhenUnbound)
    {
        constant = 0.0f;
        return {&constant, 0};
    }

    const float base = directRead ? (source != nullptr ? source->load (std::memory_order_relaxed) : 0.0f)
                                  : modulation.cachedValue (d, source, 0.0f);
    if (!modulation.isActive (d))
    {
        constant = clamp01 (base);
        return {&constant, 0};
    }
    return routedSend (d, base, timing, stream, constant);
}

VantorelVoice::StretchValue VantorelVoice::routedSend (int d, float base, EnvelopeTiming timing, float* stream,
                                                       float& constant) noexcept
{
    auto& chunk = *area;
    if (!modulation.movesWithinCall (d))
    {
        constant = clamp01 (base + modulation.modulationOffset (d, chunk.start, envelopeLevels));
        return {&constant, 0};
    }

    chunkOffsets (d, timing, stream);
    for (int n = 0; n < chunk.length; ++n)
        stream[n] = clamp01 (base + stream[n]);
    return {stream, 1};
}

bool VantorelVoice::prepareSourceRouting (int slot, int length) noexcept
{
    auto& chunk = *area;
    auto& r = chunk.routing.sourceRouting[slot];
    const EnvelopeTiming timing =
        (slot & 1) != 0 && slot != sourceSub ? readInNoiseStage : readInSourceStage;

    const bool marked = r.toSerial || r.toMaster || r.toDirect;
    for (int f = 0; f < 3; ++f)
    {
        // The dry share reads all three sends, routed or not.
        if (r.filterRoutes[f] > 0 || marked)
            r.send[f] = sendChunk (dest.filterSends[slot][f], engine->sourceRoutes[slot][f], true, true, timing,
                                   chunk.sourceSends[slot][f], r.constants[f]);
        else
        {
            r.constants[f] = 0.0f;
            r.send[f] = {&r.constants[f], 0};
        }
    }

    if (marked)
    {
        if (r.send[0].step == 0 && r.send[1].step == 0 && r.send[2].step == 0)
        {
            r.constants[3] = 1.0f - clamp01 (r.constants[0] + r.constants[1] + r.constants[2]);
            r.dry = {&r.constants[3], 0};
        }
        else
        {
            float* dry = chunk.sourceSends[slot][3];
            for (int n = 0; n < length; ++n)
                dry[n] = 1.0f - clamp01 (r.send[0].at (n) + r.send[1].at (n) + r.send[2].at (n));
            r.dry = {dry, 1};
        }
    }

    r.busA = sendChunk (dest.busSendA[slot], engine->fxSendA[slot], false, true, timing, chunk.sourceSends[slot][4],
                        r.constants[4]);
    r.busB = sendChunk (dest.busSendB[slot], engine->fxSendB[slot], false, true, timing, chunk.sourceSends[slot][5],
                        r.constants[5]);
    return r.send[0].step != 0 || r.send[1].step != 0 || r.send[2].step != 0 || (marked && r.dry.step != 0)
           || r.busA.step != 0 || r.busB.step != 0;
}

void VantorelVoice::takePlanRoutes (const RoutePlan& plan) noexcept
{
    auto& routing = area->routing;
    if (routing.plan == &plan && routing.planRevision == plan.revision)
        return;

    routing.backEdgeCount = 0;
    routing.returnRouteCount = 0;
    for (auto& f : routing.filterRouting)
        f.targetCount = 0;
    for (auto& r : routing.planSourceRoutes)
        r = {};

    for (int k = 0; k < plan.routeCount; ++k)
    {
        const auto& route = plan.routes[k];
        const bool fromFilter = isFilterModule (route.from);
        const bool toFilter = isFilterModule (route.to);

        const int slot = slotOfModule (route.from);
        if (slot >= 0)
            addSourceRoute (routing.planSourceRoutes[slot], route.to);

        if (route.backEdge != 0)
        {
            if (fromFilter && toFilter && route.amount > 0.0f)
                routing.backEdges[routing.backEdgeCount++] = {(int)route.from - moduleFilter1, (int)route.to - moduleFilter1, route.amount};
        }
        else if (fromFilter)
        {
            auto& f = routing.filterRouting[route.from - moduleFilter1];
            f.targets[f.targetCount++] = route.to;
        }

        if (toFilter && route.from >= moduleFxSerial && route.from <= moduleOut)
        {
            const float amount = route.feedback != 0 ? route.amount : 1.0f;
            if (route.feedback == 0 || route.amount > 0.0f)
                routing.returnRoutes[routing.returnRouteCount++] = {returnOfModule (route.from), (int)route.to - moduleFilter1, amount};
        }
    }

    routing.filterOrderCount = 0;
    for (int k = 0; k < plan.orderCount && routing.filterOrderCount < 3; ++k)
        if (isFilterModule (plan.order[k]))
            routing.filterOrder[routing.filterOrderCount++] = plan.order[k] - moduleFilter1;

    routing.plan = &plan;
    routing.planRevision = plan.revision;
}

void VantorelVoice::summariseSourceRoutes (const RoutePlan& plan, int slot) noexcept
{
    takePlanRoutes (plan);
    auto& r = area->routing.sourceRouting[slot];
    const auto& counted = area->routing.planSourceRoutes[slot];
    for (int f = 0; f < 3; ++f)
        r.filterRoutes[f] = counted.filterRoutes[f];
    r.toSerial = counted.toSerial;
    r.toMaster = counted.toMaster;
    r.toDirect = counted.toDirect;
}

bool VantorelVoice::prepareFilterRouting() noexcept
{
    auto& chunk = *area;

    bool moves = false;
    for (int f = 0; f < 3; ++f)
    {
        auto& r = chunk.routing.filterRouting[f];
        const auto& binding = engine->filters[f];
        const auto& fd = dest.filters[f];
        r.on = switchOn (binding.on);

        if (r.on)
        {
            prepareFilterNodeValues (f);

            // Modulated reads, after every envelope of the sample has ticked.
            float* feedback = chunk.filterValues[f][0];
            if (modulatedChunk (fd.feedback, binding.feedback, 0.0f, readAfterAllTicks, feedback))
            {
                for (int n = 0; n < chunk.length; ++n)
                    feedback[n] = std::min (feedback[n], 0.92f) * 0.92f;
                r.feedback = {feedback, 1};
            }
            else
            {
                r.constants[0] = std::min (feedback[0], 0.92f) * 0.92f;
                r.feedback = {&r.constants[0], 0};
            }

            float* mix = chunk.filterValues[f][1];
            if (modulatedChunk (fd.mix, binding.mix, 1.0f, readAfterAllTicks, mix))
                r.mix = {mix, 1};
            else
            {
                r.constants[1] = mix[0];
                r.mix = {&r.constants[1], 0};
            }
        }

        r.busA = sendChunk (fd.sendA, binding.fxSendA, false, true, readAfterAllTicks, chunk.filterValues[f][2],
                            r.constants[2]);
        r.busB = sendChunk (fd.sendB, binding.fxSendB, false, true, readAfterAllTicks, chunk.filterValues[f][3],
                            r.constants[3]);
        moves = moves || r.busA.step != 0 || r.busB.step != 0;
        if (r.on)
        {
            moves = moves || r.feedback.step != 0 || r.mix.step != 0;
            for (const auto& v : nodeStream[f])
                moves = moves || v.step != 0;
        }
    }
    return moves;
}

// Whole arrays: a shorter stretch may have left sums past its end. The sums a steady routing
// can write are only marked owed: it overwrites them whole where it can (routeSteadyOscillators),
// settleStretchSums clears what it did not take.
void VantorelVoice::clearStretchSums() noexcept
{
    auto& chunk = *area;
    bool owed = chunk.sumsOwed;
    copiedInputs = 0; // a copy no one took is not needed
    for (int f = 0; f < 3; ++f)
    {
        chunk.filterInOwed[f] = chunk.filterInOwed[f] || chunk.filterInTouched[f];
        owed = owed || chunk.filterInOwed[f];
        chunk.filterInTouched[f] = false;
    }
    for (int k = 0; k < numVoiceLanes; ++k)
    {
        chunk.laneOwed[k] = chunk.laneOwed[k] || chunk.laneTouched[k];
        owed = owed || chunk.laneOwed[k];
        chunk.laneTouched[k] = false;
    }
    chunk.serialDirectOwed = chunk.serialDirectOwed || chunk.serialDirectTouched;
    chunk.sumsOwed = owed || chunk.serialDirectOwed;
    // Every writer marks what it writes, so an unmarked sum is still all zeros.
    if (chunk.serialFromFiltersTouched)
    {
        const auto bytes = sizeof (float) * (std::size_t)chunkSize;
        std::memset (chunk.serialFromFilters[0], 0, bytes);
        std::memset (chunk.serialFromFilters[1], 0, bytes);
    }
    chunk.serialDirectTouched = chunk.serialFromFiltersTouched = false;
}

void VantorelVoice::clearOwedSums() noexcept
{
    auto& chunk = *area;
    const auto bytes = sizeof (float) * (std::size_t)chunkSize;
    const auto clear = [bytes] (float (&sum)[2][chunkSize], bool& owed)
    {
        if (!owed)
            return;
        std::memset (sum[0], 0, bytes);
        std::memset (sum[1], 0, bytes);
        owed = false;
    };
    for (int f = 0; f < 3; ++f)
        clear (chunk.filterIn[f], chunk.filterInOwed[f]);
    for (int k = 0; k < numVoiceLanes; ++k)
        clear (chunk.lanes[k], chunk.laneOwed[k]);
    clear (chunk.serialDirect, chunk.serialDirectOwed);
    chunk.sumsOwed = false;
}

void VantorelVoice::prepareRouting (int length) noexcept
{
    clearStretchSums();

    // Routing that holds still over a stretch holds still over the render call: the plan, the
    // cached values and the modulation flags are the call's.
    if (routingSteady)
        return;

    const RoutePlan* plan = activePlan();
    const RoutePlan& p = plan != nullptr ? *plan : emptyPlan;
    if (takePreparedRouting (p, length))
        return;
    auto& routing = area->routing;
    takePlanRoutes (p);
    bool moves = false;
    for (int slot = 0; slot < numSignalSources; ++slot)
    {
        // A source that renders nothing routes nothing: its routing stays neutral (as the area's
        // last preparation left it, when that one did not prepare it either).
        const bool wasReady = routing.sourceReady[slot];
        routing.sourceReady[slot] = sourceRenders (slot);
        if (routing.sourceReady[slot])
        {
            summariseSourceRoutes (p, slot);
            if (prepareSourceRouting (slot, length))
                moves = true;
        }
        else if (wasReady)
            routing.sourceRouting[slot] = SourceRouting{};
    }
    if (prepareFilterRouting())
        moves = true;
    routingSteady = !moves;
    jassert (routingSteady == routingHoldsStill());

    routing.preparedFill = routingSteady ? blockShareFill : 0;
    if (routing.preparedFill == 0)
        return;
    routing.preparedStart = area->start;
    routing.preparedLength = length;
    for (int f = 0; f < 3; ++f)
        if (routing.filterRouting[f].on)
            for (int k = 0; k < 5; ++k)
                routing.nodeConstants[f][k] = nodeConstants[f][k];
}

// The share's values decide which sources render (their switches and the sub's level), so the
// sources made ready are the same too. Steady node values all sit in nodeConstants
// (prepareFilterNodeValues).
bool VantorelVoice::takePreparedRouting (const RoutePlan& plan, int length) noexcept
{
    auto& routing = area->routing;
    if (blockShareFill == 0 || routing.preparedFill != blockShareFill || routing.preparedStart != area->start
        || routing.preparedLength != length || routing.plan != &plan || routing.planRevision != plan.revision)
        return false;
    jassert ([&] {
        for (int slot = 0; slot < numSignalSources; ++slot)
            if (routing.sourceReady[slot] != sourceRenders (slot))
                return false;
        return true;
    }());
    for (int f = 0; f < 3; ++f)
        if (routing.filterRouting[f].on)
            for (int k = 0; k < 5; ++k)
            {
                nodeConstants[f][k] = routing.nodeConstants[f][k];
                nodeStream[f][k] = {&nodeConstants[f][k], 0};
            }
    routingSteady = true;
    jassert (routingHoldsStill());
    return true;
}

bool VantorelVoice::sourceRenders (int slot) const noexcept
{
    if (slot == sourceSub)
        return sub.on && sub.level > 1.0e-4f;
    if ((slot & 1) == 0)
        return oscBlock[slot / 2].on;
    const auto* on = engine->noise[slot / 2].on; // an unbound switch is on, as the noise stage reads it
    return on == nullptr || on->load (std::memory_order_relaxed) > 0.5f;
}

void VantorelVoice::prepareLateSourceRouting (int slot, int length) noexcept
{
    const RoutePlan* plan = activePlan();
    summariseSourceRoutes (plan != nullptr ? *plan : emptyPlan, slot);
    const bool moves = prepareSourceRouting (slot, length);
    area->routing.sourceReady[slot] = true;
    area->routing.preparedFill = 0; // no longer what prepareRouting left
    routingSteady = routingSteady && !moves;
    jassert (!routingSteady || routingHoldsStill());
}

bool VantorelVoice::routingHoldsStill() const noexcept
{
    for (const auto& r : area->routing.sourceRouting)
    {
        const bool marked = r.toSerial || r.toMaster || r.toDirect;
        if (r.send[0].step != 0 || r.send[1].step != 0 || r.send[2].step != 0 || (marked && r.dry.step != 0) ||
            r.busA.step != 0 || r.busB.step != 0)
            return false;
    }
    for (int f = 0; f < 3; ++f)
    {
        const auto& r = area->routing.filterRouting[f];
        if (r.busA.step != 0 || r.busB.step != 0)
            return false;
        if (!r.on)
            continue;
        if (r.feedback.step != 0 || r.mix.step != 0)
            return false;
        for (const auto& v : nodeStream[f])
            if (v.step != 0)
                return false;
    }
    return true;
}
} // namespace vantorel
