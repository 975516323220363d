#include "engine/voice/VoiceGroupRender.h"

#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"

#include <algorithm>
#include <atomic>

namespace vantorel
{
namespace
{
std::atomic<bool> groupsOn{FilterLanes::available()};
} // namespace

VoiceGroupRender::VoiceGroupRender (VoiceWorkArea* sharedArea)
    : shared (sharedArea), own (std::make_unique<VoiceWorkArea[]> ((std::size_t)(maxVoices - 1)))
{
}

VoiceGroupRender::~VoiceGroupRender() = default;

VoiceWorkArea* VoiceGroupRender::area (int slot) const noexcept
{
    return slot <= 0 ? shared : &own[(std::size_t)std::min (slot, maxVoices - 1) - 1];
}

void VoiceGroupRender::setEnabled (bool on) noexcept
{
    groupsOn.store (on && FilterLanes::available(), std::memory_order_relaxed);
}

bool VoiceGroupRender::isEnabled() noexcept
{
    return groupsOn.load (std::memory_order_relaxed);
}

void VoiceGroupRender::render (VantorelVoice* const* voices, int count, juce::AudioBuffer<float>& output,
                               int startSample, int numSamples) noexcept
{
    constexpr int chunkSize = VoiceWorkArea::chunkSize;
    for (auto& r : lastRefresh)
        r.valid = false;
    // The voices' steady routings run side by side, between their oscillators and the rest.
    const bool routesTogether = count > 1 && steadySourceRoutesOn() && steadyRoutesSideBySideOn();
    SteadyRouteJob* jobs[maxVoices]{};
    for (int j = 0; j < count; ++j)
    {
        voices[j]->deferFirstInput = true;
        voices[j]->routeJob = routesTogether ? &routeJobs[j] : nullptr;
        jobs[j] = &routeJobs[j];
    }
    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int start = startSample + offset, length = std::min (chunkSize, numSamples - offset);
        for (int j = 0; j < count; ++j)
            voices[j]->beginSources (start, length);
        if (routesTogether)
            routeSteadySourcesTogether (jobs, count, length);
        for (int j = 0; j < count; ++j)
            voices[j]->finishSources (length);
        runFilters (voices, count, length);
        renderOutputs (voices, count, output, start, length);
    }
    for (int j = 0; j < count; ++j)
    {
        voices[j]->deferFirstInput = false;
        voices[j]->routeJob = nullptr;
        voices[j]->endRender();
    }
}

// The stretch of the voices' first filters. A member's lanes run until the sample where its
// node refreshes with new inputs (its budget) or its gate closes; there the node takes its own
// per-sample path and rejoins, or leaves the lanes for the rest of the stretch.
void VoiceGroupRender::runFilters (VantorelVoice* const* voices, int count, int length) noexcept
{
    for (auto& m : laneMember)
        m = -1;
    // Who fits: the first voice's shape sets the group's.
    PlainCascadeShape shape;
    int members = 0;
    int memberBudget[maxVoices]{};
    bool memberRepeats[maxVoices]{};
    VantorelVoice* candidates[maxVoices]{};
    for (int j = 0; j < count; ++j)
    {
        auto& v = *voices[j];
        auto& last = lastRefresh[j];
        const int f = v.stretchFilter;
        if (f < 0)
        {
            last.valid = false;
            continue;
        }
        PlainCascadeShape s;
        const int b = plainCascadeBudget (v.filterNodes[f], v.filterBlocks[f], v.nodeCharacter[f],
                                          v.nodeDrive[f], v.nodeStream[f][0].at (0), s);
        if (b < 0 || (members > 0 && !(s == shape)))
        {
            last.valid = false;
            v.settleFirstInput (length, true);
            v.renderFilter (length);
            continue;
        }
        // The steady span's caches hold the amount, character and drive of the last refresh.
        const int stop = last.valid && last.filter == f ? repeatRun (v, last, b, length) : b;
        shape = s;
        memberSlot[members] = j;
        memberRepeats[members] = stop > b;
        candidates[members] = &v;
        memberBudget[members++] = stop > 0 ? std::min (stop, amountRun (v, 0, length)) : 0;
    }
    if (members < 2)
    {
        for (int m = 0; m < members; ++m)
        {
            lastRefresh[memberSlot[m]].valid = false;
            candidates[m]->settleFirstInput (length, true);
            candidates[m]->renderFilter (length);
        }
        return;
    }

    lanes.begin (shape, length);
    // An input beginFilters left as it came goes in at a fifth.
    float* left[maxVoices]{};
    float* right[maxVoices]{};
    float scale[maxVoices]{};
    for (int m = 0; m < members; ++m)
    {
        auto& v = *candidates[m];
        const int f = v.stretchFilter;
        lanes.add (v.filterNodes[f], v.filterBlocks[f].peakDecay, memberRepeats[m]);
        memberVoice[m] = &v;
        budget[m] = memberBudget[m];
        const bool pending = v.firstInputPending;
        left[m] = pending ? v.area->filterIn[f][0] : v.area->filterOut[0];
        right[m] = pending ? v.area->filterIn[f][1] : v.area->filterOut[1];
        scale[m] = pending ? 0.2f : 1.0f;
    }
    lanes.setInputs (left, right, scale);

    int p = 0;
    while (p < length)
    {
        int next = length;
        bool any = false;
        for (int m = 0; m < members; ++m)
            if (lanes.isActive (m))
            {
                next = std::min (next, p + budget[m]);
                any = true;
            }
        if (!any)
            break;

        const int stop = lanes.run (p, next);
        for (int m = 0; m < members; ++m)
            if (lanes.isActive (m))
                budget[m] -= stop - p;
        p = stop;
        if (p >= length)
            break;

        // Sample p needs some member's own path: a closed gate leaves the lanes (the voice's
        // own loop skips such samples); a due refresh runs on the node's own path, and the lanes
        // run the rest of the sample unless it re-voices the node or starts a ramp.
        bool moved = false;
        for (int m = 0; m < members; ++m)
        {
            if (!lanes.isActive (m))
                continue;
            auto& v = *memberVoice[m];
            if (!lanes.gateOpen (m, p))
            {
                lanes.store (m);
                leave (v, m, p, length);
                moved = true;
                continue;
            }
            if (budget[m] > 0)
                continue;
            moved = true;

            const int f = v.stretchFilter;
            lanes.storeCount (m);
            FilterNodeFrame frame;
            if (v.refreshNodeForLanes (f, p, frame) && v.filterNodes[f].refreshCountdown > 0)
            {
                // Sample p and those up to the next refresh that may change the node, or the
                // next amount change.
                auto& last = lastRefresh[memberSlot[m]];
                const int countdown = v.filterNodes[f].refreshCountdown;
                // A full countdown: the refresh ran (rather than a sample of a new amount).
                last = refreshInputs (v, p);
                last.valid = countdown == filterRefreshInterval;
                const int until = last.valid ? repeatRun (v, last, p + countdown, length) : p + countdown;
                lanes.rejoinAfterRefresh (m, until > p + countdown);
                budget[m] = std::min (until - p, amountRun (v, p, length));
            }
            else
            {
                lanes.store (m);
                float* sample = lanes.sampleAt (m, p);
                v.finishNodeSample (f, frame, sample, sample + 1);
                leave (v, m, p + 1, length);
            }
        }

        // Nothing else stops the lanes; should nothing have moved, every member goes its own
        // way rather than stall.
        if (!moved)
            for (int m = 0; m < members; ++m)
                if (lanes.isActive (m))
                {
                    lanes.store (m);
                    leave (*memberVoice[m], m, p, length);
                }
    }

    for (int m = 0; m < members; ++m)
        if (lanes.isActive (m))
        {
            lanes.store (m);
            laneMember[memberSlot[m]] = m;
        }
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
        left[m] = v.area->filterOut[0];
        right[m] = v.area->filterOut[1];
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
        plain.serialGain[2 * m] = gl;
        plain.serialGain[2 * m + 1] = gr;
        plain.width[2 * m] = plain.width[2 * m + 1] = c.width;
        plain.gain[2 * m] = c.gainLeft;
        plain.gain[2 * m + 1] = c.gainRight;
    }
    if (anyMember)
        lanes.getOutputs (left, right);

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
            const float* last = lanes.sampleAt (m, length - 1);
            v.filterPrevious[v.stretchFilter][0] = last[0];
            v.filterPrevious[v.stretchFilter][1] = last[1];
            v.endPlainOutput (constants[j], 0.0f + last[0] * plain.serialGain[2 * m],
                              0.0f + last[1] * plain.serialGain[2 * m + 1], start, length);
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
        v.settleFirstInput (length, false);
        if (serialOnly[j])
        {
            v.runFiltersStretchwise (length);
            v.writeOutput (output, start, length, true, values[j]);
        }
        else
            v.renderOutput (output, start, length);
    }
    flush (count);
}

int VoiceGroupRender::amountRun (const VantorelVoice& v, int from, int length) noexcept
{
    const auto& amount = v.nodeStream[v.stretchFilter][0];
    if (amount.step == 0)
        return length - from;
    const float first = clamp01 (amount.at (from));
    int n = from + 1;
    while (n < length && clamp01 (amount.at (n)) == first)
        ++n;
    return n - from;
}

VoiceGroupRender::RefreshInputs VoiceGroupRender::refreshInputs (const VantorelVoice& v, int n) noexcept
{
    const int f = v.stretchFilter;
    RefreshInputs r;
    r.valid = true;
    r.filter = f;
    r.level = v.area->envelope[firstFilterEnvelopeSlot + f][n + 1];
    for (int k = 0; k < 4; ++k)
        r.values[k] = v.nodeStream[f][k + 1].at (n);
    return r;
}

int VoiceGroupRender::repeatRun (VantorelVoice& v, const RefreshInputs& inputs, int next, int length) noexcept
{
    const int f = v.stretchFilter;
    const auto& stream = v.nodeStream[f];
    const float* level = v.area->envelope[firstFilterEnvelopeSlot + f];
    FilterNodeTargets targets;
    targets.cutoff = clamp01 (inputs.values[0]);
    targets.envAmount = clamp01 (inputs.values[1]);
    targets.velocityAmount = clamp01 (inputs.values[2]);
    targets.resonance = clamp01 (inputs.values[3]);
    if (next >= length)
        return length;
    // Block values hold for every refresh.
    bool moving[4];
    for (int k = 0; k < 4; ++k)
    {
        moving[k] = stream[k + 1].step != 0;
        if (!moving[k] && stream[k + 1].at (0) != inputs.values[k])
            return next;
    }
    for (int n = next; n < length; n += filterRefreshInterval)
    {
        for (int k = 0; k < 4; ++k)
            if (moving[k] && stream[k + 1].at (n) != inputs.values[k])
                return n;
        // Another level moves the cutoff only; Q reads what the last refresh read.
        if (level[n + 1] != inputs.level && !refreshKeepsCutoff (v.filterNodes[f], v.filterBlocks[f], level[n + 1], targets))
            return n;
    }
    return length;
}

void VoiceGroupRender::leave (VantorelVoice& v, int m, int from, int length) noexcept
{
    lastRefresh[memberSlot[m]].valid = false;
    // The samples run so far, and the input from there on.
    lanes.getOutput (m, v.area->filterOut[0], v.area->filterOut[1], 0, length);
    lanes.drop (m);
    v.runFilterNodeStretch (v.stretchFilter, v.area->filterOut[0], v.area->filterOut[1], length, from);
}
} // namespace vantorel
