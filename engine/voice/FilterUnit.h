#pragma once

#include "engine/voice/FilterNode.h"

// The stereo filter of the master filter and of each FILTER effect slot: a filter node with no
// note, run on a channel pair. It has the node's refresh and sample kernel, without envelope,
// velocity, key tracking or per-note sweep, in the noteless layout of FilterNodeBlock (a note
// comb row as its cascade; hold, comb, loss and vowel bank following the cutoff sample by
// sample; the side pair ramped and added after the post drive). Audio-thread code that never
// allocates.
//
// Use, per sample: process(), which refreshes every 16 samples and at once on a model, stage
// count or sample rate change. An owner that ramps once per block calls refresh() with the
// block length and then run() each sample instead. snapStates() at block end.

namespace vantorel
{
struct FilterUnitSettings
{
    int model = 0;           // 0..42, clamped
    int slope = 0;           // 0..3: the stage count of a row that takes it from the slope
    float cutoff = 1.0f;     // position 0..1, 20 x 900^position Hz
    float resonance = 0.0f;  // 0..1
    float character = 0.0f;  // 0..1, before the amount's blend
    float amount = 0.5f;     // 0..1
    double sampleRate = 44100.0;
    int oversampling = 1;    // the setting 1, 2 or 4
};

class FilterUnit
{
public:
    // Clears every state and cache; the next sample sets the coefficients at once.
    void reset() noexcept;

    // One stereo sample in place, refreshing when due.
    void process (const FilterUnitSettings& settings, float& left, float& right) noexcept;

    // A refresh now, the coefficients reaching its targets over rampSteps samples (at once when
    // the model, stage count or sample rate changed); then run() each sample.
    void refresh (const FilterUnitSettings& settings, int rampSteps) noexcept;
    void run (const FilterUnitSettings& settings, float& left, float& right) noexcept;

    // Sets stage, side and formant states below 1e-15 to 0.
    void snapStates() noexcept { snapFilterNodeStates (node); }

    // The node underneath, to inspect its coefficients and states.
    const FilterNodeState& state() const noexcept { return node; }

private:
    void followRate (double sampleRate) noexcept;
    FilterNodeBlock blockFor (const FilterUnitSettings& settings) noexcept;
    void refreshWith (const FilterNodeBlock& block, const FilterNodeFrame& frame, const FilterUnitSettings& settings,
                      int rampSteps) noexcept;

    FilterNodeState node;
    VoicePoolView noPool; // no note comb runs here
    double preparedRate = 0.0;
    float position = -1.0f, positionHz = 0.0f; // the last cutoff position and its limited Hz
};
} // namespace vantorel
