#pragma once

#include "engine/core/VoicePaths.h"
#include "engine/voice/FilterNode.h"
#include "engine/voice/VoiceStretch.h"

#include <cstdint>

// The cascade span of up to eight voices' filter nodes side by side in the lanes of one or two
// AVX2 registers, lane for lane the arithmetic of the single-voice span and kernel, main ramps (a
// moving cutoff or resonance) included, so the samples, states and peaks are the same bits. Every
// cascade row runs here: beyond the plainest ones, the drives (oversampled or not), the shapes
// between the stages, the side pair, the loss, the hold and the comb are steps of the same loop,
// those with state of their own per voice taken member by member on the member's node. The note
// comb's lines are read and written per voice, its loop arithmetic in the lanes; the vowel bank's
// formants run across the lanes, its pre drive member by member.
// A member takes a lane per channel; a member of the plainest shape whose two input rows and two
// channels of node state are the same bits (a mono voice) takes one lane for both, since both
// channels would compute the same bits. The nodes' recursions are serial per voice; lanes across
// voices are what fills the registers.
//
// The caller adds the voices with their stretches and copies them in (setInputs), runs the
// lanes between the samples where a voice needs its own path (a refresh, a closed gate), stores
// a voice's lanes back into its node before that path touches it, and copies the stretches out
// at the end. Picked at run time: available() is false on a processor without AVX2, and then
// nothing here runs.

namespace vantorel
{
class FilterLanes
{
public:
    static constexpr int maxMembers = 8;
    static constexpr int registerLanes = 8;
    static constexpr int numLanes = 2 * maxMembers; // two registers
    static constexpr int maxLength = maxVoiceStretch;

    static bool available() noexcept;

    // An empty group for nodes of this shape; stretches of length samples. counts (optional)
    // gets the voice-samples the lanes run and write out.
    void begin (const PlainCascadeShape& shape, int length, VoicePathCounts* counts = nullptr) noexcept;
    int size() const noexcept { return count; }
    const PlainCascadeShape& getShape() const noexcept { return shape; }

    // Adds a member with its node's lanes loaded; returns its index. block: the node's (its peak
    // decay and sample rate). left and right are its stretch in, taken times scale by setInputs.
    // repeats as for rejoinAfterRefresh. rowsAlike: whether left and right hold the same bits
    // (rowsAlike below), where the caller knows; -1: compared here.
    int add (FilterNodeState& node, const FilterNodeBlock& block, const float* left, const float* right,
             float scale, bool repeats = false, int rowsAlike = -1) noexcept;
    bool rowsAlike (const float* left, const float* right) const noexcept;
    // Whether the member runs both channels in one lane.
    bool isMono (int member) const noexcept { return lane[member][0] == lane[member][1]; }
    // Loads the node's state into the member's lanes (refreshed: the node's refresh step has
    // already counted the next sample down), or stores the lanes into the node with what the
    // samples run since the last load owe it (countdown, last cutoff, bypassed drives).
    void load (int member, bool refreshed = false) noexcept;
    void store (int member) noexcept;
    // Around a refresh that may leave the member in its lanes: what a refresh reads of the node
    // (its countdown and main ramp; the states stay in the lanes), then the coefficients it wrote, with the
    // refreshed sample counted down. repeats: the refreshes due while the lanes run on read what
    // this one read, so they leave the node as it is but for the countdown, which restarts.
    void storeCount (int member) noexcept;
    void rejoinAfterRefresh (int member, bool repeats = false) noexcept;
    // The member leaves: its lanes run zeros from now on and no gate looks at it.
    void drop (int member) noexcept;
    // The member sits out while its node runs samples on its own path (already stored): its
    // lanes and column are the caller's to restore, and resume loads the node again.
    void pause (int member) noexcept { activeMembers &= ~(1u << member); }
    void resume (int member) noexcept;
    bool isActive (int member) const noexcept { return (activeMembers >> member) & 1u; }

    // Sample n of member's stretch in the transposed buffer, channel 0 left, 1 right.
    float sampleOf (int member, int n, int channel) const noexcept { return buffer[n][lane[member][channel]]; }
    // Writes sample n of a member that sits out (paused); a one-lane member's channels are the
    // same bits here.
    void setSample (int member, int n, float left, float right) noexcept
    {
        buffer[n][lane[member][0]] = left;
        buffer[n][lane[member][1]] = right;
    }
    // The same for a sample the member ran on its own path, where a one-lane
    // member keeps its lane only while both channels stay the same bits, its node's included;
    // false: it no longer fits its lanes, and nothing was written.
    bool takeOwnSample (int member, int n, float left, float right) noexcept;
    // The members' stretches into the buffer (every member added first), and out of it (an
    // active member with null rows stays in the buffer).
    void setInputs() noexcept;
    void getOutputs (float* const* left, float* const* right) const noexcept;
    // Each active member's stretch added into its sums (null rows: left out) times its gains,
    // sum += x x gain per channel and sample, straight from the buffer. Per member: [0] left,
    // [1] right.
    void addOutputsTimes (float* const* sumLeft, float* const* sumRight, const float (*gains)[2]) const noexcept;

    // The voice output stage's plain path for members first .. last, straight from the buffer:
    // each member's serial lane is zeros plus its stretch times serialGain, and each channel adds
    // gain x (mid +- side) into out0 / out1 (width: side's), the members in their order sample
    // by sample. Per member: [0] left, [1] right.
    struct PlainOutputs
    {
        float serialGain[maxMembers][2]{};
        float width[maxMembers]{};
        float gain[maxMembers][2]{};
    };
    void addPlainOutputs (const PlainOutputs& outputs, int first, int last, float* out0, float* out1) const noexcept;
    void getOutput (int member, float* left, float* right, int from, int to) const noexcept;
    // The gate the single-voice span applies before sample n: a nonzero input or a node still
    // ringing.
    bool gateOpen (int member, int n) const noexcept;

    // Runs samples [from, to) of every active member, stopping before the first sample where an
    // active member's gate is closed; returns where it stopped.
    int run (int from, int to) noexcept;

    struct Lanes
    {
        alignas (32) float s1[maxFilterStages][numLanes];
        alignas (32) float s2[maxFilterStages][numLanes];
        alignas (32) float g[numLanes], a1[numLanes], gk[numLanes], qGain[numLanes];
        alignas (32) float wet[numLanes], dry[numLanes];
        alignas (32) float peak[numLanes], peakDecay[numLanes];
        alignas (32) float sweep[numLanes], sweepDecay[numLanes];
        alignas (32) float lastIn[numLanes], lastOut[numLanes];
        // The main ramps (SvfRamp) with their steps left, and where a mix divides by Q (all bits
        // set): the Q gain follows k there.
        alignas (32) float k[numLanes], gTarget[numLanes], kTarget[numLanes], gStep[numLanes], kStep[numLanes];
        alignas (32) std::int32_t steps[numLanes];
        alignas (32) float divideQ[numLanes];
        // The side stage of lane c of a member (channel c's slots of its side stage c), its
        // coefficients and level, and the inputs its coefficients were last updated for.
        alignas (32) float side1[numLanes], side2[numLanes];
        alignas (32) float sideG[numLanes], sideGk[numLanes], sideA1[numLanes], sideLevel[numLanes];
        alignas (32) float sideSeenRatio[numLanes], sideSeenK[numLanes], sideSeenHz[numLanes];
        // A swept side pair's room below its retune threshold, as of the sweep at its last exact
        // update (its first lane's).
        float sideExactSweep[numLanes], sideScale[numLanes], sideRoom[numLanes];
        // A sample's lanes for the members' own steps.
        alignas (32) float x[numLanes];
        // A note comb's loop low-pass per lane, and what its run holds to: the damping's root,
        // the feedback and the output's scale (zeros on lanes no member runs).
        alignas (32) float damp[numLanes], dampRoot[numLanes], combFeedback[numLanes], combGain[numLanes];
        std::int32_t combWhole[numLanes]; // and its delay
        float combFraction[numLanes];
    };

    // The vowel bank's four formants per lane: their stage states, ramps (both lanes of a member
    // alike), gains and roots of k.
    struct FormantLanes
    {
        alignas (32) float s1[4][numLanes], s2[4][numLanes];
        alignas (32) float g[4][numLanes], k[4][numLanes], a1[4][numLanes];
        alignas (32) float gTarget[4][numLanes], kTarget[4][numLanes], gStep[4][numLanes], kStep[4][numLanes];
        alignas (32) std::int32_t steps[4][numLanes];
        alignas (32) float root[4][numLanes], gain[4][numLanes];
    };

private:
    // run for a shape with model steps (FilterLanesModels.cpp).
    int runModels (int from, int to, unsigned gateLanes, unsigned pairFirst, int ramping, bool sweeps, int mix,
                   int response, bool gated) noexcept;
    // run for the vowel bank, and its lanes (FilterLanesVowel.cpp).
    int runVowels (int from, int to, unsigned gateLanes, unsigned pairFirst, int ramping) noexcept;
    void loadFormantLanes (int member, bool states) noexcept;
    void storeFormantRamps (int member) noexcept;
    void storeFormantStates (int member) noexcept;
    // run for the note comb (FilterLanesComb.cpp).
    int runNoteCombs (int from, int to, unsigned gateLanes, unsigned pairFirst, int ramping, bool gated) noexcept;
    // The member's side stages, its note comb's loop or its vowel bank (states: their states too,
    // else only what a refresh may move).
    void loadModelLanes (int member, bool states) noexcept;
    void storeModelLanes (int member) noexcept;
    // What the lanes moved of the member's model coefficients onto its node: the vowel bank's
    // ramps, the side sets (brought up to the main k its lanes' sets followed).
    void storeModelCoefficients (int member) noexcept;
    void clearLanes (int member) noexcept;
    void loadCoefficients (int member) noexcept;
    // Whether the node's two channels hold the same bits in the stages of the shape.
    bool channelsAlike (const FilterNodeState& node) const noexcept;
    int registers() const noexcept { return usedLanes > registerLanes ? 2 : 1; }
    // The members a run of model steps runs for (filterlanes::ModelRun).
    template <class Run> void fillMembers (Run& run) const noexcept
    {
        run.count = count;
        run.active = activeMembers;
        for (int m = 0; m < count; ++m)
            run.nodes[m] = nodes[m];
        run.lane = lane;
        run.sampleRate = sampleRate;
    }

    PlainCascadeShape shape;
    bool modelSteps = false; // the shape's
    VoicePathCounts* counts = nullptr;
    int length = 0;
    int count = 0;
    int usedLanes = 0;
    unsigned activeMembers = 0;
    FilterNodeState* nodes[maxMembers]{};
    int lane[maxMembers][2]{};   // the member's lanes for left and right (one for a mono member)
    const float* rows[maxMembers][2]{};
    float rowScale[maxMembers]{};
    double sampleRate[maxMembers]{};
    int processed[maxMembers]{}; // samples run since the member's last load
    int counted[maxMembers]{};   // of which the node has counted down already
    bool ran[maxMembers]{};      // samples run since the member's last full load
    bool repeats[maxMembers]{};  // the countdown restarts where it runs out (rejoinAfterRefresh)
    bool combPasses[maxMembers]{}; // a note comb whose tick passes the audio through
    unsigned sideDue = 0;          // members whose side sets a load or a sweep left to rebuild
    Lanes lanes;
    FormantLanes formantLanes{}; // loaded member by member; zeros at first in the lanes no member took
    alignas (32) float buffer[maxLength][numLanes];
    alignas (32) float combLine[maxLength][numLanes]; // the note combs' reads of their loops, then their writes
    alignas (32) float silence[maxLength]{}; // the rows of absent members
    alignas (32) mutable float sink[maxLength];
};

// laneCascadeBudget: plainCascadeBudget for every row the lanes run (the plainest cascades, those
// with model steps, the note comb and the vowel bank), with the shape's model fields set; -1 for
// a noteless node, and wherever the node's span would take its per-sample path.
int laneCascadeBudget (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                       float amount, PlainCascadeShape& shape) noexcept;
} // namespace vantorel
