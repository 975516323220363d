#include "engine/voice/FilterNode.h"

#include "engine/voice/StateSnap.h"

#include <cmath>
#include <cstring>

// The voice filter node's life cycle (reset, clear, the note comb's release) and its control
// side: the row and blend a sample resolves and the coefficient refresh every 16 samples. The
// sample and span kernels are in FilterNode.cpp.

namespace vantorel
{
namespace
{
// Clears a saturator's histories but keeps the factor it was prepared for, so the prepared
// sample path stays valid.
void clearHistory (OversampledShaper& s) noexcept
{
    const auto factor = s.factor;
    s.clear();
    s.prepareFactor (factor);
}
} // namespace

void NoteComb::reset() noexcept
{
    if (buffer != nullptr)
        std::memset (buffer, 0, noteCombBytes);

    write[0] = write[1] = 0;
    damp[0] = damp[1] = 0.0f;
}

void resetFilterNode (FilterNodeState& node) noexcept
{
    for (auto& s : node.stage)
        s.clear();
    for (auto& s : node.side)
        s.clear();

    node.hold = SampleHold{};
    node.comb = ShortComb{};
    node.noteComb.reset();
    node.noteComb.claimCountdown = 0;
    node.formant.clear();
    node.sideHz[0] = node.sideHz[1] = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        clearHistory (node.preDrive[c]);
        clearHistory (node.postDrive[c]);
        for (auto& b : node.between)
            clearHistory (b[c]);
    }

    node.sweep = 1.0f;
    node.lastHz = 0.0f;
    node.refreshCountdown = 0;
    node.lastRefresh.valid = false;
}

void releaseNoteComb (FilterNodeState& node, VoicePoolView& pool) noexcept
{
    auto& comb = node.noteComb;
    if (comb.slot >= 0)
        pool.release (comb.slot);

    comb.buffer = nullptr;
    comb.slot = -1;
    comb.claimCountdown = 0;
    comb.reset();
}

void clearFilterNode (FilterNodeState& node) noexcept
{
    auto* buffer = node.noteComb.buffer;
    const auto slot = node.noteComb.slot;

    node = FilterNodeState{};
    node.formant.clear();

    node.noteComb.buffer = buffer;
    node.noteComb.slot = slot;
    node.noteComb.reset();
}

void snapFilterNodeStates (FilterNodeState& node) noexcept
{
    for (auto& s : node.stage)
        snapStateToZero (s.state);
    for (auto& s : node.side)
        snapStateToZero (s.state);
    for (auto& s : node.formant.stage)
        snapStateToZero (s.state);
}

void resolveFilterNodeRow (FilterNodeVoicing& v, const FilterNodeBlock& block) noexcept
{
    v.rowValid = true;
    v.rowChoice = block.model;
    v.rowSlope = block.slope;
    v.rowModel = std::clamp (block.model, 0, numFilterModels - 1);
    v.rowStages = resolveFilterStages (v.rowModel, block.slope);
    v.row = &filterModel (v.rowModel);
}

namespace
{
struct CutoffAim
{
    float pitch; // the envelope's and velocity's octaves
    float total; // with the key tracking
    float target; // the working cutoff the refresh aims for
};

// What a refresh aims the cutoff at, through the voicing's memos and then the share's.
CutoffAim aimCutoff (FilterNodeVoicing& v, const FilterNodeBlock& block, float envelopeLevel,
                     const FilterNodeTargets& targets, FilterRefreshShare* share) noexcept
{
    const auto position = clamp01 (targets.cutoff);

    // Octave offsets: the envelope swings +-6 octaves, velocity +-3; key tracking moves the
    // filters but not the note comb, which follows the note itself.
    const auto envelope = (clamp01 (targets.envAmount) * 12.0f - 6.0f) * envelopeLevel;
    const auto velocity = (clamp01 (targets.velocityAmount) * 6.0f - 3.0f) * block.velocity;
    const auto pitch = envelope + velocity;
    const auto total = pitch + block.keyTrackOctaves;

    if (!v.positionValid || position != v.position)
    {
        v.positionValid = true;
        v.position = position;
        if (share != nullptr && share->positionValid && share->position == position)
            v.positionHz = share->positionHz;
        else
        {
            v.positionHz = filterMinHz * std::pow (900.0f, position);
            if (share != nullptr)
            {
                share->positionValid = true;
                share->position = position;
                share->positionHz = v.positionHz;
            }
        }
    }

    if (!v.totalValid || total != v.total)
    {
        v.totalValid = true;
        v.total = total;
        if (share != nullptr && share->totalValid && share->total == total)
            v.totalRatio = share->totalRatio;
        else
        {
            v.totalRatio = std::exp2 (total);
            if (share != nullptr)
            {
                share->totalValid = true;
                share->total = total;
                share->totalRatio = v.totalRatio;
            }
        }
    }

    // Also held below 0.45 x sampleRate, where the tangent stays far from Nyquist.
    return {pitch, total, limitFilterCutoff (v.positionHz * v.totalRatio, block.sampleRate)};
}

// The main tangent of a cutoff, through the share.
float sharedTangent (float cutoffHz, double sampleRate, FilterRefreshShare* share) noexcept
{
    if (share == nullptr)
        return filterTangent (cutoffHz, sampleRate);
    if (!(share->tangentValid && share->tangentHz == cutoffHz && share->tangentRate == sampleRate))
    {
        share->tangentValid = true;
        share->tangentHz = cutoffHz;
        share->tangentRate = sampleRate;
        share->tangent = filterTangent (cutoffHz, sampleRate);
    }
    return share->tangent;
}

// A note comb's pitch in octaves: +-4 by the cutoff, plus the envelope and velocity offsets.
inline float combExponent (float position, float pitch) noexcept
{
    return (position * 2.0f - 1.0f) * 4.0f + pitch;
}

// Whether a refresh that aims at target keeps the main tangent.
inline bool keepsTangent (const FilterNodeState& node, float target) noexcept
{
    return !(std::abs (target - node.cutoffHz) > filterRetuneThreshold * node.cutoffHz);
}
} // namespace

bool refreshKeepsCutoff (FilterNodeState& node, const FilterNodeBlock& block, float envelopeLevel,
                         const FilterNodeTargets& targets, FilterRefreshShare* share) noexcept
{
    auto& v = node.voicing;
    const auto aim = aimCutoff (v, block, envelopeLevel, targets, share);
    if (node.lastRefresh.noteComb
        && !(v.combPitchValid && combExponent (clamp01 (targets.cutoff), aim.pitch) == v.combPitch))
        return false;
    return keepsTangent (node, aim.target);
}

void refreshFilterNode (FilterNodeState& node, const FilterNodeBlock& block, const FilterNodeFrame& frame,
                        float amount, const FilterNodeTargets& targets, int rampSteps,
                        FilterRefreshShare* share) noexcept
{
    node.refreshCountdown = filterRefreshInterval;

    auto& v = node.voicing;
    const auto m = frame.model;
    const auto& row = v.rowValid && m == v.rowModel ? *v.row : filterModel (m);
    const auto sampleRate = block.sampleRate;
    const auto position = clamp01 (targets.cutoff);
    const auto resonance = clamp01 (targets.resonance);
    const auto [pitch, total, target] = aimCutoff (v, block, block.envelopeLevel, targets, share);
    // A row without the cutoff coupling keeps the clamped resonance.
    const auto tracked =
        row.resonanceTrack == 0.0f ? resonance : filterCharacterAmount (m, resonance, position, amount);
    if (!v.qValid || tracked != v.qResonance || frame.blend != v.qBlend || m != v.qModel ||
        frame.stages != v.qStages)
    {
        v.qValid = true;
        v.qResonance = tracked;
        v.qBlend = frame.blend;
        v.qModel = m;
        v.qStages = frame.stages;
        v.q = filterQ (tracked, frame.blend, m, frame.stages);
    }
    const auto q = v.q;

    if (row.kind == FilterModelKind::NoteComb)
    {
        const auto exponent = combExponent (position, pitch);
        if (!v.combPitchValid || exponent != v.combPitch)
        {
            v.combPitchValid = true;
            v.combPitch = exponent;
            v.combPitchRatio = std::exp2 (exponent);
        }
        node.noteCombHz = v.combPitchRatio * block.noteHz;
        node.noteCombFeedback = (resonance * 2.0f - 1.0f) * 0.99f;
    }
    else if (row.kind == FilterModelKind::Formant && !block.noteless)
    {
        node.formant.update (position, q, total, amount, sampleRate, rampSteps, frame.force);
    }

    auto gTarget = node.main.gTarget;
    if (frame.force || !keepsTangent (node, target))
    {
        node.cutoffHz = target;
        gTarget = sharedTangent (target, sampleRate, share);
    }

    node.main.setTargets (gTarget, 1.0f / q, rampSteps, frame.force);

    auto& r = node.lastRefresh;
    r.noteComb = row.kind == FilterModelKind::NoteComb;
    r.valid = row.kind == FilterModelKind::Cascade || (r.noteComb && !block.noteless);
    r.model = m;
    r.stages = frame.stages;
    r.blend = frame.blend;
    r.amount = amount;
    r.velocity = block.velocity;
    r.keyTrackOctaves = block.keyTrackOctaves;
    r.envelopeLevel = block.envelopeLevel;
    r.noteHz = block.noteHz;
    r.sampleRate = sampleRate;
    r.targets = targets;
}
} // namespace vantorel
