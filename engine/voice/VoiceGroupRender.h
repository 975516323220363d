#pragma once

#include "engine/voice/FilterLanes.h"
#include "engine/voice/NoiseLanes.h"
#include "engine/voice/SteadySourceRoutes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Voices rendered as a group of up to eight, stretch by stretch: each voice renders its sources into a work
// area of its own, then the first filters of the voices whose nodes take the same plain cascade
// span run side by side in vector lanes (FilterLanes), then the filters after them, order
// position by order position, the same way, then each voice runs its output stage.
// Every voice-sample gets the bits the single-voice render gives it: a node that does not fit
// the lanes for a stretch, or a sample that needs the node's own path, runs as the voice alone
// would run it. The voices add into the outputs in their own order, as one by one.

namespace vantorel
{
class VantorelVoice;
struct VoiceWorkArea;

class VoiceGroupRender
{
public:
    static constexpr int maxVoices = FilterLanes::maxMembers;

    // areas: maxVoices work areas (not owned), one per voice of a group; the first is the
    // synthesiser's shared one.
    explicit VoiceGroupRender (VoiceWorkArea* areas);
    ~VoiceGroupRender();

    // The work area of a group's voice (0 .. maxVoices - 1).
    VoiceWorkArea* area (int slot) const noexcept;

    // Renders voices that have begun this render call (beginRender) and can render in a group,
    // in their order, then ends their render calls.
    void render (VantorelVoice* const* voices, int count, juce::AudioBuffer<float>& output, int startSample,
                 int numSamples) noexcept;

    // Whether the lanes exist here (AVX2): a synthesiser renders its voices in groups where they
    // do and its voices' paths ask for it (VoicePaths::groups); else every voice alone.
    static bool available() noexcept;

private:
    // One filter of each voice (filterOf, -1 for none) over its stretch in filterOut, side by
    // side where the nodes fit the lanes; memberOf gets each voice's member left in the lanes,
    // or -1.
    void runFilters (FilterLanes& group, VantorelVoice* const* voices, int count, int length, const int* filterOf,
                     int* memberOf) noexcept;
    // The voices whose filter (filterOf) fits the lanes from some sample on, in their order, with
    // their budgets; the others run the stretch alone here.
    int gatherMembers (VantorelVoice* const* voices, int count, int length, const int* filterOf,
                       PlainCascadeShape& shape) noexcept;
    // Sample p of member m on its node's own path (its budget spent): back into the lanes after
    // the refresh, for the next sample, or out of them for the rest of the stretch.
    void runOwnSample (FilterLanes& group, int member, int p, int length) noexcept;
    // The stretchwise pass of the filters after the first, order position by order position,
    // each position's nodes side by side, for the voices whose output stage would run it.
    void runLaterFilters (VantorelVoice* const* voices, int count, const bool* take, int length) noexcept;
    // Order position o's stretches of the voices in the group's lanes (memberOf) out of them:
    // added straight into the one sum the stage would add them to (summed, with their last
    // samples), else into filterOut.
    static void takeStageOutputs (const FilterLanes& group, VantorelVoice* const* voices, int count,
                                  const int* memberOf, int o, int length, bool* summed, float (*last)[2]) noexcept;
    // The voices' output stages in their order. A member whose serial lane is its first
    // filter's stretch alone and whose stage takes the plain path has it written straight from
    // the lanes, beside its neighbours in the same pass; the others take their stretches out of
    // the lanes first.
    void renderOutputs (VantorelVoice* const* voices, int count, juce::AudioBuffer<float>& output, int start,
                        int length) noexcept;
    // Samples from from on whose clamped amount is the one at from: a node's span runs on
    // one amount.
    static int amountRun (VantorelVoice& voice, int filter, int from, int length) noexcept;

    // The first of the refreshes due at next, next + the refresh interval and so on that reads
    // other inputs than the node's last refresh read (the amount: the one at sample at, which
    // holds for the member's run), bar an envelope level that keeps the cutoff within the
    // retune threshold (the stretch's length if none does); such a level takes the recorded
    // one's place. A cascade whose ramp is at rest is left as it is by each refresh before the
    // returned sample, bar the countdown (and the cutoff's memos, which the look ahead keeps as
    // those refreshes would).
    static int repeatRun (VantorelVoice& voice, int filter, int at, int next, int length,
                          FilterRefreshShare* share) noexcept;
    // The member's node (already stored) runs samples [from, length) alone, on its stretch out of
    // the lanes (ownSample: sample from - 1 as its own path ran it, if not in the lanes).
    void leave (FilterLanes& group, VantorelVoice& voice, int member, int from, int length, const float* ownSample = nullptr) noexcept;

    VoiceWorkArea* areas;
    FilterLanes lanes;      // the first filters, kept for the outputs written straight from them
    FilterLanes laterLanes; // each later order position's filters in turn
    int budget[maxVoices]{};
    VantorelVoice* memberVoice[maxVoices]{};
    int memberSlot[maxVoices]{};
    int memberFilter[maxVoices]{};
    int memberFrom[maxVoices]{};     // where the member's lanes start (its node ran the samples before)
    bool memberRepeats[maxVoices]{}; // as FilterLanes::add
    unsigned joining = 0;            // members sitting out until the lanes reach their joinAt
    int joinAt[maxVoices]{};
    // Per filter, what its nodes' refreshes share.
    FilterRefreshShare refreshShares[3];
    int laneMember[maxVoices]{}; // per voice of the group, its member in the lanes at the end, or -1
    // Per voice of the group, the input rows of the stretch last compared for their channels'
    // bits, and whether they were alike: a later filter whose input is the same unchanged row
    // (a copy not yet made) takes the answer.
    const float* comparedRows[maxVoices][2]{};
    bool comparedAlike[maxVoices]{};
    // Per voice of the group, the steady routing it hands over for the stretch.
    SteadyRouteJob routeJobs[maxVoices];
    NoiseLaneQueue noiseQueue;
};
} // namespace vantorel
