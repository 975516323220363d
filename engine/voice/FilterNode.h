#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/core/DspMath.h"
#include "engine/voice/AdaaSaturators.h"
#include "engine/voice/FilterModelRules.h"
#include "engine/voice/FormantBank.h"
#include "engine/voice/Oversampling.h"
#include "engine/voice/SampleHold.h"
#include "engine/voice/ShortComb.h"
#include "engine/voice/SvfStage.h"
#include "engine/voice/VoiceMemoryPools.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

// One of a voice's three filters: any of the 43 filter models with per-note state, the filter
// envelope, velocity and key tracking of the cutoff, a decaying per-note sweep, the comb tuned
// to the note, and a peak follower the voice reads to decide when a released note has died
// away. The voice calls processFilterNode once per sample per filter, or runFilterNodeSpan over
// the samples between refreshes when nothing feeds back into the node; everything is audio-
// thread code that never allocates (the note comb's line comes from the voice pool).
//
// Values: what the voice provides for one filter, each method returning clamp01(base +
// modulation) for the current sample, inline and cheap:
//   character(), drive()                       block rate (the voice caches them per block)
//   amount()                                   read every sample
//   cutoff(), envAmount(), velocityAmount(), resonance()
//                                              read only when the node refreshes its
//                                              coefficients (every 16 samples, or forced)

namespace vantorel
{
constexpr int noteCombLength = 2048; // per channel; a power of two
constexpr std::size_t noteCombBytes = 2 * noteCombLength * sizeof (float);

// The base values of a filter's parameters when they are not bound. A missing character or
// amount is used as it stands; the others still take their modulation on top.
struct FilterNodeFallbacks
{
    static constexpr float character = 0.0f;
    static constexpr float drive = 0.0f;
    static constexpr float amount = 0.5f;
    static constexpr float cutoff = 0.62f;
    static constexpr float envAmount = 0.5f;
    static constexpr float resonance = 0.0f;
    static constexpr float velocityAmount = 0.5f;
};

// clamp01(base + modulation); a missing parameter takes the fallback as base, and a missing
// character or amount (modulatedWhenMissing = false) ignores the modulation too.
inline float filterNodeValue (const std::atomic<float>* parameter, float fallback, float modulation,
                              bool modulatedWhenMissing = true) noexcept
{
    if (parameter == nullptr)
        return std::clamp (modulatedWhenMissing ? fallback + modulation : fallback, 0.0f, 1.0f);

    return std::clamp (parameter->load (std::memory_order_relaxed) + modulation, 0.0f, 1.0f);
}

// The delay of a note comb tuned to frequency: its whole samples (2..2046) and the fraction of
// the way to the sample before them.
struct NoteCombDelay
{
    std::int32_t whole;
    float fraction;
};

VANTOREL_ALWAYS_INLINE NoteCombDelay noteCombDelay (float frequency, double sampleRate) noexcept
{
    const auto delay = std::clamp ((float)(sampleRate / (double)frequency), 2.0f, 2046.0f);
    const auto whole = (int)delay;
    return {whole, delay - (float)whole};
}

// A feedback comb tuned to the note, one 2048-sample line per channel in one pool slot.
struct NoteComb
{
    float* buffer = nullptr; // channel c at buffer + c x noteCombLength; null passes audio through
    std::int32_t write[2] = {};
    float damp[2] = {}; // loop low-pass states
    std::int32_t slot = -1;
    std::int32_t claimCountdown = 0; // samples before an exhausted pool is asked again

    // Zeroes both lines, both write indexes and both damping states.
    void reset() noexcept;

    // One sample of channel c: a delay of sampleRate / frequency (2..2046 samples), a loop
    // low-pass set by damping 0..1 and feedback held in -0.99..0.99, normalised by 1 - |fb|.
    VANTOREL_ALWAYS_INLINE float tick (int channel, float x, float frequency, float feedback, float damping,
                                       double sampleRate) noexcept
    {
        if (frequency <= 0.0f || sampleRate <= 0.0 || buffer == nullptr)
            return x;

        const auto [whole, fraction] = noteCombDelay (frequency, sampleRate);
        auto* line = buffer + channel * noteCombLength;
        const auto w = write[channel];
        const auto a = line[(w - whole) & (noteCombLength - 1)];
        const auto b = line[(w - whole - 1) & (noteCombLength - 1)];
        const auto v = a + (b - a) * fraction;

        auto& d = damp[channel];
        d = v + (d - v) * 0.95f * std::sqrt (std::clamp (damping, 0.0f, 1.0f));

        const auto fb = std::clamp (feedback, -0.99f, 0.99f);
        const auto y = d * fb + x;
        line[w] = y;
        write[channel] = (w + 1) & (noteCombLength - 1);
        return (1.0f - std::abs (fb)) * y;
    }
};

// What a note comb's samples hold to between refreshes: each channel's delay, the loop
// low-pass's root of the damping, the held feedback and the output's scale by 1 - |fb|.
struct NoteCombRun
{
    NoteCombDelay delay[2];
    float dampingRoot;
    float feedback;
    float gain;
};

// What the voice supplies for one filter: set the block fields once per block, and
// envelopeLevel before every sample.
struct FilterNodeBlock
{
    int model = 0;                // the type choice 0..42; negative acts as row 0
    int slope = 0;                // the slope choice 0..3
    float keyTrackOctaves = 0.0f; // the filter's key-tracking offset
    float velocity = 0.0f;        // the note's velocity 0..1
    float noteHz = 440.0f;        // the note's current frequency
    int oversampling = 1;         // 1, 2 or 4
    float peakDecay = 0.9999f;    // per-sample factor of the peak follower
    double sampleRate = 44100.0;
    float envelopeLevel = 0.0f; // the filter envelope's current level, per sample
    // A filter with no note (the master filter, a FILTER effect slot): a note comb row runs as
    // its one-stage cascade; hold and comb come before the pre drive and, with the loss and the
    // vowel bank (which has no pre drive), follow cutoffHz sample by sample; the side pair ramps
    // with the main coefficients (the owner refreshes it) and adds after the post drive.
    bool noteless = false;
    float cutoffHz = 0.0f; // noteless: this sample's cutoff, limited below Nyquist
};

// The refreshed inputs: cutoff position, env amount, velocity amount and resonance, 0..1.
struct FilterNodeTargets
{
    float cutoff = FilterNodeFallbacks::cutoff;
    float envAmount = FilterNodeFallbacks::envAmount;
    float velocityAmount = FilterNodeFallbacks::velocityAmount;
    float resonance = FilterNodeFallbacks::resonance;
};

// The last input and result of each of the refresh's exponentials and of its tangent, from
// whichever node computed them: nodes a group refreshes side by side often share them (a held
// chord under one LFO), and a result depends on its input's bits alone. Per group, never shared
// between threads.
struct FilterRefreshShare
{
    bool positionValid = false, totalValid = false, tangentValid = false;
    float position = 0.0f, positionHz = 0.0f;
    float total = 0.0f, totalRatio = 1.0f;
    float tangentHz = 0.0f, tangent = 0.0f;
    double tangentRate = 0.0;
};

struct FilterNodeState;
struct FilterNodeStep;
struct FilterNodeSpan;
using FilterNodeKernel = void (*) (FilterNodeState&, const FilterNodeBlock&, const FilterNodeStep&,
                                   float& left, float& right);
// The same kernel over consecutive samples that need no refresh; returns how many it ran.
using FilterNodeSpanKernel = int (*) (FilterNodeState&, const FilterNodeBlock&, const FilterNodeStep&,
                                      const FilterNodeSpan&);

// What the node's sample path was prepared for, and the constants it derives from the row, the
// amount, the blended character and the drive; each is recomputed only when its inputs move.
struct FilterNodeVoicing
{
    bool prepared = false;
    int model = 0, stages = 1, factor = 1;
    FilterNodeKernel kernel = nullptr; // the model's kind, stage count, factor and shape between stages
    FilterNodeSpanKernel spanKernel = nullptr;

    bool amountsValid = false;
    float amount = 0.0f, blend = 0.0f, drive = 0.0f;

    bool sampleHold = false, comb = false, side = false, loss = false, sweeps = false;
    float holdFactor = 0.0f;
    float bitSteps = 0.0f; // 2^(bits - 1), 0 for no bit reduction
    float combRatio[2] = {};
    float combFeedback = 0.0f;
    float sideRatio[2] = {}; // the row's ratio with the channel's detune
    float sideLevel = 0.0f;
    float betweenDepth = 0.0f;
    float sweepOctaves = 0.0f; // amountScale x sweepSemitones / 12, at sweep 1
    StageMix mix;
    AdaaTanhCurve pre;
    PostDriveCurve post;
    float combDetune = 1.0f;  // note comb: 2^(amount x 20 / 1200)
    float combDamping = 0.0f; // note comb: the drive

    float lossHz = -1.0f, lossGain = 1.0f; // for the last cutoff
    float formantHz = -1.0f, formantPosition = 0.0f; // a noteless vowel bank's, for the last cutoff

    // Exponentials and laws of the refresh and the sample set-up, kept while their inputs hold
    // still.
    bool positionValid = false, totalValid = false, combPitchValid = false;
    float position = 0.0f, positionHz = 0.0f;
    float total = 0.0f, totalRatio = 1.0f;
    float combPitch = 0.0f, combPitchRatio = 1.0f;

    bool qValid = false;
    int qModel = 0, qStages = 0;
    float qResonance = 0.0f, qBlend = 0.0f, q = 0.7f;

    bool rowValid = false;
    int rowChoice = 0, rowSlope = 0, rowModel = 0, rowStages = 1;
    const FilterModel* row = nullptr; // filterModel (rowModel)

    bool blendValid = false;
    float blendCharacter = 0.0f, blendAmount = 0.0f, blendValue = 0.0f;
};

// What the node's last refresh read (its targets clamped). A refresh of a cascade or a note
// comb that reads the same while the ramp is at rest leaves the node as it is but for the
// countdown.
struct FilterRefreshRecord
{
    bool valid = false;
    bool noteComb = false; // the level also moves the comb's pitch
    std::int32_t model = 0, stages = 0;
    float blend = 0.0f, amount = 0.0f;
    float velocity = 0.0f, keyTrackOctaves = 0.0f, envelopeLevel = 0.0f, noteHz = 0.0f;
    double sampleRate = 0.0;
    FilterNodeTargets targets;
};

struct FilterNodeState
{
    SvfStageState stage[maxFilterStages];
    SvfRamp main;                // ramped over 16 samples
    SvfStageState side[2];       // channel c runs in the channel-c slots of side stage c
    SvfRamp sideCoefficients[2]; // {g, k, a1}, set when they change, never ramped
    ShortComb comb;              // the model comb
    NoteComb noteComb;
    float noteCombHz = 0.0f;
    float noteCombFeedback = 0.0f;
    FormantBank formant;
    float sideHz[2] = {}; // what the side tangents were last computed for
    OversampledShaper preDrive[2];
    OversampledShaper postDrive[2];
    OversampledShaper between[maxFilterStages - 1][2]; // in front of stages 1..3
    SampleHold hold;
    float sweep = 0.0f;      // 1 at note start, decays toward 0
    float sweepDecay = 0.0f; // per sample
    float lastHz = 0.0f;     // the working cutoff of the previous sample; 0 forces a refresh
    std::int32_t cachedStages = 0;
    std::int32_t cachedModel = 0;
    float peak = 0.0f;
    float cutoffHz = 0.0f; // the working cutoff, which the main tangent was last computed for
    std::int32_t refreshCountdown = 0;
    FilterRefreshRecord lastRefresh;

    FilterNodeVoicing voicing;
};

// What the start of a sample resolves: the model row, stage count, blended character, forcing.
struct FilterNodeFrame
{
    int model;
    int stages;
    float blend; // characterBlend of character and amount
    bool force;
};

// Note start: clears the stage, side, hold, comb, note-comb, formant and saturator states
// (stage responses, the cached model and stage count survive), then sets sweep = 1 and forces
// the next sample to refresh. The peak is the voice's to zero.
void resetFilterNode (FilterNodeState& node) noexcept;

// Returns the node's comb slot to the pool (the voice's buffer release).
void releaseNoteComb (FilterNodeState& node, VoicePoolView& pool) noexcept;

// Sample-rate change: clears every running state and cache, so the next note sets the node up
// again for the new rate. A claimed comb slot stays with the node, zeroed.
void clearFilterNode (FilterNodeState& node) noexcept;

// Snaps stage, side and formant states below 1e-15 to exact zeros; for the voice at block end.
void snapFilterNodeStates (FilterNodeState& node) noexcept;

// The voicing's row memos for the block's model and slope choice.
void resolveFilterNodeRow (FilterNodeVoicing& v, const FilterNodeBlock& block) noexcept;

// Start of a sample: the model row, the stage count, the blended character and whether this sample
// refreshes with forced coefficients.
VANTOREL_ALWAYS_INLINE FilterNodeFrame beginFilterNodeSample (FilterNodeState& node, const FilterNodeBlock& block,
                                                              float character, float amount) noexcept
{
    auto& v = node.voicing;

    if (!v.rowValid || block.model != v.rowChoice || block.slope != v.rowSlope)
        resolveFilterNodeRow (v, block);

    if (!v.blendValid || character != v.blendCharacter || amount != v.blendAmount)
    {
        v.blendValid = true;
        v.blendCharacter = character;
        v.blendAmount = amount;
        v.blendValue = characterBlend (character, amount);
    }

    FilterNodeFrame f;
    f.model = v.rowModel;
    f.stages = v.rowStages;
    f.blend = v.blendValue;
    f.force = node.lastHz <= 0.0f || f.stages != node.cachedStages || f.model != node.cachedModel;
    return f;
}

// The refresh: new targets for the cutoff, Q, note comb and formant bank, and the main ramp,
// which reaches them over rampSteps samples. A share, if given, stands in for the node's own
// memos where they miss.
void refreshFilterNode (FilterNodeState& node, const FilterNodeBlock& block, const FilterNodeFrame& frame,
                        float amount, const FilterNodeTargets& targets, int rampSteps = filterRefreshInterval,
                        FilterRefreshShare* share = nullptr) noexcept;

// Whether a refresh with these inputs keeps the main tangent (the cutoff it aims for stays within
// the retune threshold of the working one) and, after a note comb's refresh, the comb's pitch.
// For a cascade or note comb whose ramp is at rest and whose Q's inputs are those of its last
// refresh, such a refresh leaves the node as it is but for the countdown. Keeps the refresh's
// memos, as the refresh would.
bool refreshKeepsCutoff (FilterNodeState& node, const FilterNodeBlock& block, float envelopeLevel,
                         const FilterNodeTargets& targets, FilterRefreshShare* share = nullptr) noexcept;

// The sample run: one stereo sample through the node, in place, and the peak follower.
void runFilterNode (FilterNodeState& node, const FilterNodeBlock& block, const FilterNodeFrame& frame,
                    float drive, float amount, float& left, float& right, VoicePoolView& combPool) noexcept;

// Runs samples [0, count) of a stretch through the node in place, in a tight loop, for as long
// as the per-sample path would neither refresh nor re-voice the node and each input passes the
// voice's gate (a nonzero sample, or a node still ringing): the samples, states and peak the
// per-sample calls would give. Sample i's amount is amounts[i x amountStep]; character and drive
// hold for the stretch. Returns how many samples it ran; at 0 the next one needs the per-sample
// path.
int runFilterNodeSpan (FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                       const float* amounts, int amountStep, float* left, float* right, int count,
                       VoicePoolView& combPool) noexcept;

// The shape of a node whose span runs the plainest cascade (one response for every stage, no
// oversampling, nothing between the stages, both drives bypassed), for the grouped filter.
struct PlainCascadeShape
{
    int stages = 0; // 0: the node's span takes another path
    bool pureWet = false;
    int response = 0;
    // Beyond the plainest cascade (laneCascadeBudget): the oversampling factor, the shape between
    // the stages, the drives running (oversampled or not bypassed), and the row's side pair (with
    // the side stages' one response), loss, hold and comb.
    int factor = 1;
    int between = 0;
    bool drives = false, side = false, loss = false, hold = false, comb = false;
    int sideResponse = 0;
    // The row's kind: the note comb and the vowel bank run steps of their own in the lanes, with
    // one stage's worth of the fields above left as they are.
    FilterModelKind kind = FilterModelKind::Cascade;

    bool hasModelSteps() const noexcept
    {
        return factor > 1 || between != 0 || drives || side || loss || hold || comb
               || kind != FilterModelKind::Cascade;
    }

    bool operator== (const PlainCascadeShape& o) const noexcept
    {
        return stages == o.stages && pureWet == o.pureWet && response == o.response && factor == o.factor
               && between == o.between && drives == o.drives && side == o.side && loss == o.loss
               && hold == o.hold && comb == o.comb && sideResponse == o.sideResponse && kind == o.kind;
    }
};

// How many samples from now runFilterNodeSpan would run the plain cascade (its main ramp
// stepping as the span steps it) with a constant amount, gates aside (0: the next sample
// refreshes on the per-sample path); -1 when the span takes another path. shape is set whenever
// the result is not negative.
int plainCascadeBudget (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                        float amount, PlainCascadeShape& shape) noexcept;

// Whether runFilterNodeSpan would find every cache of the node's per-sample path valid for these
// (clamped) values, so a span may run; the refresh countdown aside.
bool filterNodeSpanSteady (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                           float amount) noexcept;

// The note comb for one sample: claims a pool slot on first use (an exhausted pool passes the
// audio through and is asked again a little later), resets the lines when the model changed,
// and runs both channels detuned apart by the amount, damped by the drive.
void processNoteComb (FilterNodeState& node, float& left, float& right, float drive, float amount,
                      bool modelChanged, VoicePoolView& combPool, double sampleRate) noexcept;

// What a node's note comb ticks with over a steady span (its voicing's detune and damping);
// false where the tick would pass the audio through (no line, a frequency or sample rate not
// above 0).
bool noteCombRunOf (const FilterNodeState& node, double sampleRate, NoteCombRun& run) noexcept;

// The first half of one sample of one filter: the frame, and the refresh when it is due.
template <class Values>
VANTOREL_ALWAYS_INLINE FilterNodeFrame refreshFilterNodeSample (FilterNodeState& node, const FilterNodeBlock& block,
                                                                Values& values,
                                                                FilterRefreshShare* share = nullptr) noexcept
{
    const auto amount = clamp01 (values.amount());
    const auto frame = beginFilterNodeSample (node, block, clamp01 (values.character()), amount);

    if (--node.refreshCountdown < 1 || frame.force)
    {
        FilterNodeTargets targets;
        targets.cutoff = clamp01 (values.cutoff());
        targets.envAmount = clamp01 (values.envAmount());
        targets.velocityAmount = clamp01 (values.velocityAmount());
        targets.resonance = clamp01 (values.resonance());
        refreshFilterNode (node, block, frame, amount, targets, filterRefreshInterval, share);
    }
    return frame;
}

// One sample of one filter, in place.
template <class Values>
VANTOREL_ALWAYS_INLINE void processFilterNode (FilterNodeState& node, const FilterNodeBlock& block,
                                               Values& values, float& left, float& right,
                                               VoicePoolView& combPool) noexcept
{
    const auto frame = refreshFilterNodeSample (node, block, values);
    runFilterNode (node, block, frame, clamp01 (values.drive()), clamp01 (values.amount()), left, right, combPool);
}

// After the frame and refresh of a sample of a node that ran the plain cascade span before it,
// runFilterNode would run it exactly as that span runs a sample (nothing to re-voice or lay out
// anew), so a group's lanes can run it. The voicing, and with it the shape, moves only where
// runFilterNode re-voices the node or the kernel re-lays it out.
inline bool plainSampleFollows (const FilterNodeState& node, const FilterNodeBlock& block,
                                const FilterNodeFrame& frame, float drive, float amount) noexcept
{
    const auto& v = node.voicing;
    return v.prepared && v.model == frame.model && v.stages == frame.stages
           && v.factor == oversamplingFactor (block.oversampling) && v.amountsValid && v.amount == amount
           && v.blend == frame.blend && v.drive == drive && frame.model == node.cachedModel
           && frame.stages == node.cachedStages;
}
} // namespace vantorel
