#include "engine/voice/VoiceGroupRender.h"

#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// The lanes' budget for a node from sample at of its stretch (laneCascadeBudget).
int laneBudget (const VantorelVoice::NodeLane& node, int at, PlainCascadeShape& shape) noexcept
{
    return laneCascadeBudget (node.node, node.block, node.character, node.drive, node.stream[0].at (at),
                              shape);
}
} // namespace

VoiceGroupRender::VoiceGroupRender (VoiceWorkArea* groupAreas) : areas (groupAreas)
{
}

VoiceGroupRender::~VoiceGroupRender() = default;

VoiceWorkArea* VoiceGroupRender::area (int slot) const noexcept
{
    return &areas[std::clamp (slot, 0, maxVoices - 1)];
}

bool VoiceGroupRender::available() noexcept
{
    return FilterLanes::available();
}

void VoiceGroupRender::render (VantorelVoice* const* voices, int count, juce::AudioBuffer<float>& output,
                               int startSample, int numSamples) noexcept
{
    constexpr int chunkSize = VoiceWorkArea::chunkSize;
    // The voices' steady routings run side by side, between their oscillators and the rest.
    const bool routesTogether = count > 1 && voices[0]->steadyRoutesOn() && voices[0]->getPaths().routesSideBySide;
    auto* const counts = count > 0 ? voices[0]->getPathCounts() : nullptr;
    SteadyRouteJob* jobs[maxVoices]{};
    for (int j = 0; j < count; ++j)
    {
        voices[j]->beginGroupCall (routesTogether ? &routeJobs[j] : nullptr);
        jobs[j] = &routeJobs[j];
    }
    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int start = startSample + offset, length = std::min (chunkSize, numSamples - offset);
        for (int j = 0; j < count; ++j)
        {
            if (j + 1 < count)
                voices[j + 1]->prefetchSourceState();
            voices[j]->beginSources (start, length);
        }
        if (routesTogether)
            routeSteadySourcesTogether (jobs, count, length, true, counts);
        // The noise kernels of all the voices run side by side before their layers are routed.
        for (int j = 0; j < count; ++j)
            voices[j]->finishSourcesToNoise (length, noiseQueue);
        noiseQueue.run();
        for (int j = 0; j < count; ++j)
            voices[j]->finishSourcesFromNoise (length);
        int firstFilters[maxVoices];
        for (int j = 0; j < count; ++j)
        {
            firstFilters[j] = voices[j]->firstFilter();
            comparedRows[j][0] = comparedRows[j][1] = nullptr;
        }
        runFilters (lanes, voices, count, length, firstFilters, laneMember);
        renderOutputs (voices, count, output, start, length);
    }
    for (int j = 0; j < count; ++j)
        voices[j]->endGroupCall();
}

// The stretch of one filter of each voice. A member's lanes run until the sample where its
// node refreshes with new inputs (its budget) or its gate closes; there the node takes its own
// per-sample path and rejoins, or leaves the lanes for the rest of the stretch. A node that
// runs a whole sample on its own path (a note's first, which voices the node) joins again from
// the next sample where it fits the lanes.
void VoiceGroupRender::runFilters (FilterLanes& group, VantorelVoice* const* voices, int count, int length,
                                   const int* filterOf, int* memberOf) noexcept
{
    for (int j = 0; j < count; ++j)
        memberOf[j] = -1;
    PlainCascadeShape shape;
    const int members = gatherMembers (voices, count, length, filterOf, shape);
    if (members < 2)
    {
        for (int m = 0; m < members; ++m)
        {
            auto& v = *memberVoice[m];
            auto& out = v.getWorkArea()->filterOut;
            v.settleFirstInput (length, true);
            v.runFilterNodeStretch (memberFilter[m], out[0], out[1], length, memberFrom[m]);
        }
        return;
    }

    group.begin (shape, length, voices[0]->getPathCounts());
    // Members whose nodes ran samples on their own path (into filterOut) sit out until the
    // lanes reach their joinAt.
    joining = 0;
    for (int m = 0; m < members; ++m)
    {
        auto& v = *memberVoice[m];
        const int f = memberFilter[m];
        // An input beginFilters left as it came goes in at a fifth.
        const bool pending = v.firstInputIsPending();
        const auto node = v.nodeLane (f);
        const auto& a = *v.getWorkArea();
        const float* left = pending ? v.filterInput (f, 0) : a.filterOut[0];
        const float* right = pending ? v.filterInput (f, 1) : a.filterOut[1];
        // An input left as it came is unchanged while a copy of it is not made: every other
        // write makes the copies first. filterOut changes from stage to stage.
        const int j = memberSlot[m];
        int alike = -1;
        if (pending && v.hasInputCopies())
        {
            if (comparedRows[j][0] != left || comparedRows[j][1] != right)
            {
                comparedRows[j][0] = left;
                comparedRows[j][1] = right;
                comparedAlike[j] = group.rowsAlike (left, right);
            }
            alike = comparedAlike[j] ? 1 : 0;
        }
        group.add (node.node, node.block, left, right, pending ? 0.2f : 1.0f, memberRepeats[m], alike);
        if (memberFrom[m] > 0)
        {
            group.pause (m);
            joining |= 1u << m;
            joinAt[m] = memberFrom[m];
        }
    }
    group.setInputs();

    int p = 0;
    while (p < length)
    {
        int next = length;
        bool any = false;
        for (int m = 0; m < members; ++m)
            if (group.isActive (m))
            {
                next = std::min (next, p + budget[m]);
                any = true;
            }
        for (int m = 0; m < members; ++m)
            if ((joining >> m) & 1u)
                next = std::min (next, joinAt[m]);
        if (!any && joining == 0)
            break;

        const int stop = any ? group.run (p, next) : next;
        for (int m = 0; m < members; ++m)
            if (group.isActive (m))
                budget[m] -= stop - p;
        // The lanes ran the joiners' columns too; their own samples go back.
        bool rejoined = false;
        for (int m = 0; m < members; ++m)
            if ((joining >> m) & 1u)
            {
                const auto& out = memberVoice[m]->getWorkArea()->filterOut;
                for (int n = p; n < std::min (stop, joinAt[m]); ++n)
                    group.setSample (m, n, out[0][n], out[1][n]);
                if (stop >= joinAt[m])
                {
                    group.resume (m);
                    joining &= ~(1u << m);
                    rejoined = true;
                }
            }
        p = stop;
        if (p >= length)
            break;

        // Sample p needs some member's own path: a closed gate leaves the lanes (the voice's
        // own loop skips such samples); a due refresh runs on the node's own path.
        bool moved = rejoined;
        for (int m = 0; m < members; ++m)
        {
            if (!group.isActive (m))
                continue;
            auto& v = *memberVoice[m];
            if (!group.gateOpen (m, p))
            {
                group.store (m);
                leave (group, v, m, p, length);
                moved = true;
                continue;
            }
            if (budget[m] > 0)
                continue;
            moved = true;
            runOwnSample (group, m, p, length);
        }

        // Nothing else stops the lanes; should nothing have moved, every member goes its own
        // way rather than stall.
        if (!moved)
            for (int m = 0; m < members; ++m)
                if (group.isActive (m))
                {
                    group.store (m);
                    leave (group, *memberVoice[m], m, p, length);
                }
    }

    for (int m = 0; m < members; ++m)
        if (group.isActive (m))
        {
            group.store (m);
            memberOf[memberSlot[m]] = m;
        }
}

int VoiceGroupRender::gatherMembers (VantorelVoice* const* voices, int count, int length, const int* filterOf,
                                     PlainCascadeShape& shape) noexcept
{
    // Who fits: the first voice's shape sets the group's.
    bool shapeSet = false;
    int members = 0;
    for (int j = 0; j < count; ++j)
    {
        auto& v = *voices[j];
        const int f = filterOf[j];
        if (f < 0)
            continue;
        PlainCascadeShape s;
        int from = 0;
        const auto node = v.nodeLane (f);
        auto& out = v.getWorkArea()->filterOut;
        int b = laneBudget (node, 0, s);
        if (b < 0 && node.node.lastHz <= 0.0f)
        {
            // A forced refresh (a note's start) voices the node on its own path at the first
            // sample its gate lets through; the lanes may take it from the next.
            v.settleFirstInput (length, true);
            const float* l = out[0];
            const float* r = out[1];
            int first = 0;
            if (!(node.node.peak > 1.0e-5f))
                while (first < length && l[first] == 0.0f && r[first] == 0.0f)
                    ++first;
            if (first + 1 < length)
            {
                from = first + 1;
                v.runFilterNodeStretch (f, out[0], out[1], from);
                b = laneBudget (node, from, s);
            }
        }
        if (b < 0 || (shapeSet && !(s == shape)))
        {
            v.settleFirstInput (length, true);
            v.runFilterNodeStretch (f, out[0], out[1], length, from);
            continue;
        }
        const int stop = repeatRun (v, f, from, from + b, length, &refreshShares[f]) - from;
        shape = s;
        shapeSet = true;
        memberSlot[members] = j;
        memberFilter[members] = f;
        memberRepeats[members] = stop > b;
        memberFrom[members] = from;
        memberVoice[members] = &v;
        budget[members++] = stop > 0 ? std::min (stop, amountRun (v, f, from, length)) : 0;
    }
    return members;
}

void VoiceGroupRender::runOwnSample (FilterLanes& group, int m, int p, int length) noexcept
{
    // The refresh runs on the node's own path, and the lanes run the rest of the sample unless
    // it re-voices the node or starts a ramp.
    auto& v = *memberVoice[m];
    const int f = memberFilter[m];
    group.storeCount (m);
    FilterNodeFrame frame;
    const auto node = v.nodeLane (f);
    if (v.refreshNodeForLanes (f, p, frame, &refreshShares[f]) && node.node.refreshCountdown > 0)
    {
        // Sample p and those up to the next refresh that may change the node, or the
        // next amount change.
        const int countdown = node.node.refreshCountdown;
        // A full countdown: the refresh ran (rather than a sample of a new amount).
        const int until =
            countdown == filterRefreshInterval ? repeatRun (v, f, p, p + countdown, length, &refreshShares[f]) : p + countdown;
        group.rejoinAfterRefresh (m, until > p + countdown);
        budget[m] = std::min (until - p, amountRun (v, f, p, length));
        return;
    }
    group.store (m);
    float ownSample[2] = {group.sampleOf (m, p, 0), group.sampleOf (m, p, 1)};
    v.finishNodeSample (f, frame, ownSample, ownSample + 1);
    PlainCascadeShape s;
    const int b = p + 1 < length ? laneBudget (node, p + 1, s) : -1;
    if (b >= 0 && s == group.getShape() && group.takeOwnSample (m, p, ownSample[0], ownSample[1]))
    {
        group.pause (m);
        joining |= 1u << m;
        joinAt[m] = p + 1;
        auto& out = v.getWorkArea()->filterOut;
        out[0][p] = ownSample[0];
        out[1][p] = ownSample[1];
        budget[m] = std::min (b, amountRun (v, f, p + 1, length));
    }
    else
        leave (group, v, m, p + 1, length, ownSample);
}

void VoiceGroupRender::renderOutputs (VantorelVoice* const* voices, int count, juce::AudioBuffer<float>& output,
                                      int start, int length) noexcept
{
    // Who has the plain stage over a serial lane of the first filter alone; the values each
    // stage reads are read once, here.
    FilterLanes::PlainOutputs plain;
    bool fromLanes[maxVoices]{}, serialOnly[maxVoices]{};
    VantorelVoice::OutputValues values[maxVoices];
    VantorelVoice::PlainOutput constants[maxVoices];
    float* left[maxVoices]{};
    float* right[maxVoices]{};
    bool anyMember = false;
    for (int j = 0; j < count; ++j)
    {
        const int m = laneMember[j];
        if (m < 0)
            continue;
        anyMember = true;
        auto& v = *voices[j];
        left[m] = v.getWorkArea()->filterOut[0];
        right[m] = v.getWorkArea()->filterOut[1];
        float gl = 1.0f, gr = 1.0f;
        if (!v.serialIsFirstFilter (gl, gr))
            continue;
        serialOnly[j] = true;
        v.runFiltersStretchwise (length, 1);
        values[j] = v.readOutputValues();
        if (!v.plainOutputFits (values[j], output.getNumChannels(), length, constants[j]))
            continue;
        fromLanes[j] = true;
        left[m] = right[m] = nullptr;
        const auto& c = constants[j];
        plain.serialGain[m][0] = gl;
        plain.serialGain[m][1] = gr;
        plain.width[m] = c.width;
        plain.gain[m][0] = c.gainLeft;
        plain.gain[m][1] = c.gainRight;
    }
    bool later[maxVoices]{};
    for (int j = 0; j < count; ++j)
    {
        later[j] = !fromLanes[j] && !serialOnly[j] && voices[j]->filtersStretchwise();
        // The stretchwise pass takes these from the lanes at its first position.
        if (later[j] && laneMember[j] >= 0)
            left[laneMember[j]] = right[laneMember[j]] = nullptr;
    }
    if (anyMember)
        lanes.getOutputs (left, right);
    runLaterFilters (voices, count, later, length);

    // The other voices' filters and serial lanes, then their per-note slots side by side; the
    // output stages below still add in voice order.
    NoteFxLaneQueue noteFxQueue;
    bool serialInSums[maxVoices]{};
    for (int j = 0; j < count; ++j)
        if (!fromLanes[j] && !serialOnly[j])
        {
            voices[j]->settleFirstInput (length, false);
            serialInSums[j] = voices[j]->renderOutputToNoteFx (length, noteFxQueue);
        }
    noteFxQueue.run();

    // Consecutive voices written from the lanes are consecutive members: one pass each run.
    int runFrom = -1;
    const auto flush = [&] (int end)
    {
        if (runFrom < 0)
            return;
        lanes.addPlainOutputs (plain, laneMember[runFrom], laneMember[end - 1], output.getWritePointer (0, start),
                               output.getWritePointer (1, start));
        for (int j = runFrom; j < end; ++j)
        {
            auto& v = *voices[j];
            const int m = laneMember[j];
            const float last[2] = {lanes.sampleOf (m, length - 1, 0), lanes.sampleOf (m, length - 1, 1)};
            v.endPlainOutputFromLanes (constants[j], last, plain.serialGain[m][0], plain.serialGain[m][1],
                                       start, length);
        }
        runFrom = -1;
    };
    for (int j = 0; j < count; ++j)
    {
        if (fromLanes[j])
        {
            if (runFrom < 0)
                runFrom = j;
            continue;
        }
        flush (j);
        auto& v = *voices[j];
        if (serialOnly[j])
        {
            v.settleFirstInput (length, false);
            v.runFiltersStretchwise (length);
            v.writeOutput (output, start, length, true, values[j]);
        }
        else
            v.renderOutputFromNoteFx (output, start, length, serialInSums[j]);
    }
    flush (count);
}

void VoiceGroupRender::runLaterFilters (VantorelVoice* const* voices, int count, const bool* take, int length) noexcept
{
    int orders = 0;
    for (int j = 0; j < count; ++j)
        if (take[j])
        {
            auto& v = *voices[j];
            v.settleFirstInput (length, false);
            v.beginStretchwise (0);
            orders = std::max (orders, v.getWorkArea()->routing.filterOrderCount);
        }
    for (int o = 0; o < orders; ++o)
    {
        int filterOf[maxVoices], memberOf[maxVoices];
        bool anyNode = false;
        for (int j = 0; j < count; ++j)
        {
            auto& v = *voices[j];
            const bool staged = take[j] && o < v.getWorkArea()->routing.filterOrderCount;
            filterOf[j] = staged ? v.prepareFilterStage (o, length) : -1;
            anyNode = anyNode || filterOf[j] >= 0;
            // The first filters' stretches wait in their lanes (renderOutputs).
            memberOf[j] = o == 0 && take[j] ? laneMember[j] : -1;
        }
        if (anyNode)
        {
            runFilters (laterLanes, voices, count, length, filterOf, memberOf);
            // An input the lanes took at a fifth stays as it came.
            for (int j = 0; j < count; ++j)
                if (filterOf[j] >= 0)
                    voices[j]->settleFirstInput (length, false);
        }
        float last[maxVoices][2];
        bool summed[maxVoices]{};
        takeStageOutputs (o == 0 ? lanes : laterLanes, voices, count, memberOf, o, length, summed, last);
        for (int j = 0; j < count; ++j)
            if (take[j] && o < voices[j]->getWorkArea()->routing.filterOrderCount)
                voices[j]->finishFilterStage (o, length, summed[j] ? last[j] : nullptr);
    }
    for (int j = 0; j < count; ++j)
        if (take[j])
            voices[j]->endGroupStretchwise (length);
}

void VoiceGroupRender::takeStageOutputs (const FilterLanes& group, VantorelVoice* const* voices, int count,
                                         const int* memberOf, int o, int length, bool* summed,
                                         float (*last)[2]) noexcept
{
    // A stretch that goes into one sum only is added there from the lanes; the others are
    // copied into their voices' filterOut.
    float* left[maxVoices]{};
    float* right[maxVoices]{};
    float* sumLeft[maxVoices]{};
    float* sumRight[maxVoices]{};
    float gains[maxVoices][2]{};
    bool anyCopy = false, anySum = false;
    for (int j = 0; j < count; ++j)
    {
        const int m = memberOf[j];
        if (m < 0)
            continue;
        auto& v = *voices[j];
        summed[j] = v.stageSumFromLanes (o, length, sumLeft[m], sumRight[m], gains[m][0], gains[m][1]);
        if (summed[j])
        {
            last[j][0] = group.sampleOf (m, length - 1, 0);
            last[j][1] = group.sampleOf (m, length - 1, 1);
            anySum = true;
            continue;
        }
        left[m] = v.getWorkArea()->filterOut[0];
        right[m] = v.getWorkArea()->filterOut[1];
        anyCopy = true;
    }
    if (anyCopy)
        group.getOutputs (left, right);
    if (anySum)
        group.addOutputsTimes (sumLeft, sumRight, gains);
}

int VoiceGroupRender::amountRun (VantorelVoice& v, int f, int from, int length) noexcept
{
    const auto& amount = v.nodeLane (f).stream[0];
    if (amount.step == 0)
        return length - from;
    const float first = clamp01 (amount.at (from));
    int n = from + 1;
    while (n < length && clamp01 (amount.at (n)) == first)
        ++n;
    return n - from;
}

int VoiceGroupRender::repeatRun (VantorelVoice& v, int f, int at, int next, int length,
                                 FilterRefreshShare* share) noexcept
{
    const auto lane = v.nodeLane (f);
    auto& node = lane.node;
    if (next >= length)
        return length;
    // A refresh during a ramp sets the ramp out afresh from where it stands.
    if (node.main.steps > 0)
        return next;
    auto& last = node.lastRefresh;
    const auto& block = lane.block;
    const auto& voicing = node.voicing;
    const auto* stream = lane.stream;
    // The frame and block values the refreshes read (the span is steady: the frame is the
    // voicing's row and blend) hold for every refresh, and the amount for the member's run.
    if (!last.valid || last.model != voicing.rowModel || last.stages != voicing.rowStages
        || last.blend != voicing.blendValue || last.velocity != block.velocity
        || last.keyTrackOctaves != block.keyTrackOctaves || last.noteHz != block.noteHz
        || last.sampleRate != block.sampleRate
        || clamp01 (stream[0].at (at)) != last.amount)
        return next;
    const float* level = v.getWorkArea()->envelope[firstFilterEnvelopeSlot + f];
    const float held[4] = {last.targets.cutoff, last.targets.envAmount, last.targets.velocityAmount,
                           last.targets.resonance};
    // The moving inputs in their order, so each refresh compares only those.
    int moving[4];
    int movingCount = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (stream[k + 1].step != 0)
            moving[movingCount++] = k;
        else if (clamp01 (stream[k + 1].at (0)) != held[k])
            return next;
    }
    const bool anyMoving = movingCount > 0;
    int from = next;
    // Held inputs and a held level (a sustain) repeat the refresh as they stand; a level row
    // known to hold one value does so throughout.
    const int slot = firstFilterEnvelopeSlot + f;
    const auto& area = *v.getWorkArea();
    if (!anyMoving && area.envelopeRowHeld[slot] >= length
        && area.envelopeRowLevel[slot] == last.envelopeLevel)
        return length;
    if (!anyMoving)
        while (from < length && level[from + 1] == last.envelopeLevel)
            from += filterRefreshInterval;
    for (int n = from; n < length; n += filterRefreshInterval)
    {
        for (int i = 0; i < movingCount; ++i)
        {
            const int k = moving[i];
            if (clamp01 (stream[k + 1].at (n)) != held[k])
                return n;
        }
        // Another level moves the cutoff only (and a note comb's pitch); Q reads what the last
        // refresh read. A level that keeps them leaves the node as the recorded one does, so it
        // stands for it.
        const float l = level[n + 1];
        if (l != last.envelopeLevel)
        {
            if (!refreshKeepsCutoff (node, block, l, last.targets, share))
                return n;
            last.envelopeLevel = l;
        }
    }
    return length;
}

void VoiceGroupRender::leave (FilterLanes& group, VantorelVoice& v, int m, int from, int length, const float* ownSample) noexcept
{
    // The samples run so far, and the input from there on.
    auto& out = v.getWorkArea()->filterOut;
    group.getOutput (m, out[0], out[1], 0, length);
    if (ownSample != nullptr)
    {
        out[0][from - 1] = ownSample[0];
        out[1][from - 1] = ownSample[1];
    }
    group.drop (m);
    v.runFilterNodeStretch (memberFilter[m], out[0], out[1], length, from);
}
} // namespace vantorel
