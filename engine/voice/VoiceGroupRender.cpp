#include "engine/voice/VoiceGroupRender.h"

#include "engine/voice/VantorelVoice.h"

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
    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int start = startSample + offset, length = std::min (chunkSize, numSamples - offset);
        for (int j = 0; j < count; ++j)
            voices[j]->renderSources (start, length);
        runFilters (voices, count, length);
        for (int j = 0; j < count; ++j)
            voices[j]->renderOutput (output, start, length);
    }
    for (int j = 0; j < count; ++j)
        voices[j]->endRender();
}

// The stretch of the voices' first filters. A member's lanes run until the sample where its
// node refreshes (its budget) or its gate closes; there the node takes its own per-sample path
// and rejoins, or leaves the lanes for the rest of the stretch.
void VoiceGroupRender::runFilters (VantorelVoice* const* voices, int count, int length) noexcept
{
    // Who fits: the first voice's shape sets the group's.
    PlainCascadeShape shape;
    int members = 0;
    int memberBudget[maxVoices]{};
    VantorelVoice* candidates[maxVoices]{};
    for (int j = 0; j < count; ++j)
    {
        auto& v = *voices[j];
        const int f = v.stretchFilter;
        if (f < 0)
            continue;
        const auto& amount = v.nodeStream[f][0];
        PlainCascadeShape s;
        const int b = amount.step != 0 ? -1
                                        : plainCascadeBudget (v.filterNodes[f], v.filterBlocks[f], v.nodeCharacter[f],
                                                              v.nodeDrive[f], amount.at (0), s);
        if (b < 0 || (members > 0 && !(s == shape)))
        {
            v.renderFilter (length);
            continue;
        }
        shape = s;
        candidates[members] = &v;
        memberBudget[members++] = b;
    }
    if (members < 2)
    {
        for (int m = 0; m < members; ++m)
            candidates[m]->renderFilter (length);
        return;
    }

    lanes.begin (shape, length);
    for (int m = 0; m < members; ++m)
    {
        auto& v = *candidates[m];
        const int f = v.stretchFilter;
        lanes.add (v.filterNodes[f], v.filterBlocks[f].peakDecay);
        lanes.setInput (m, v.area->filterOut[0], v.area->filterOut[1]);
        memberVoice[m] = &v;
        budget[m] = memberBudget[m];
    }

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
        // own loop skips such samples); a due refresh runs the node's per-sample path.
        unsigned due = 0;
        for (int m = 0; m < members; ++m)
        {
            if (!lanes.isActive (m))
                continue;
            if (!lanes.gateOpen (m, p))
            {
                lanes.store (m);
                leave (*memberVoice[m], m, p, length);
            }
            else if (budget[m] == 0)
                due |= 1u << m;
        }

        bool others = false;
        for (int m = 0; m < members; ++m)
            others = others || (lanes.isActive (m) && ((due >> m) & 1u) == 0);
        if (others)
        {
            lanes.run (p, p + 1, due);
            for (int m = 0; m < members; ++m)
                if (lanes.isActive (m) && ((due >> m) & 1u) == 0)
                    --budget[m];
        }

        for (int m = 0; m < members; ++m)
        {
            if (((due >> m) & 1u) == 0)
                continue;
            auto& v = *memberVoice[m];
            const int f = v.stretchFilter;
            lanes.store (m);
            float* sample = lanes.sampleAt (m, p);
            v.sampleIndex = v.area->start + p;
            v.processFilterNode (f, sample, sample + 1);

            PlainCascadeShape s;
            const int b = plainCascadeBudget (v.filterNodes[f], v.filterBlocks[f], v.nodeCharacter[f], v.nodeDrive[f],
                                              v.nodeStream[f][0].at (0), s);
            if (b > 0 && s == shape)
            {
                lanes.load (m);
                budget[m] = b;
            }
            else
                leave (v, m, p + 1, length);
        }
        ++p;
    }

    for (int m = 0; m < members; ++m)
        if (lanes.isActive (m))
        {
            auto& v = *memberVoice[m];
            lanes.store (m);
            lanes.getOutput (m, v.area->filterOut[0], v.area->filterOut[1], 0, length);
        }
}

void VoiceGroupRender::leave (VantorelVoice& v, int m, int from, int length) noexcept
{
    lanes.getOutput (m, v.area->filterOut[0], v.area->filterOut[1], 0, from);
    lanes.drop (m);
    v.runFilterNodeStretch (v.stretchFilter, v.area->filterOut[0], v.area->filterOut[1], length, from);
}
} // namespace vantorel
