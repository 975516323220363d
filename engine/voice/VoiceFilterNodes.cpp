/*
 * Fills the state the three filter nodes read while they run. One method sets the values that hold
 * for a block. The other sets up five parameter streams per filter, a pointer and a step each, so
 * a reader can index a constant and a per-sample row the same way.
 */
#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"

#include <algorithm>

// The voice's side of its three filter nodes: the per-block choices and values, and the
// per-sample parameter streams the nodes read.

namespace vantorel
{
void VantorelVoice::prepareFilterNodes (const VoiceBlockValues& values) noexcept
{
    const float sr = (float)rate();
    for (int f = 0; f < 3; ++f)
    {
        const auto& v = values.filters[f];
        auto& block = filterBlocks[f];
        block.model = v.model;
        block.slope = v.slope;
        // Octaves from note 60, scaled: note 72 at a scale of 1 gives 1, and note 48 at 0.5 gives
        // -0.5.
        block.keyTrackOctaves = v.keyScale * (float)(noteNumber - 60) / 12.0f;
        block.velocity = clamp01 (curvedVelocity);
        block.noteHz = noteFrequency;
        block.oversampling = values.oversampling;
        block.peakDecay = peakDecay;
        block.sampleRate = sr;
        nodeCharacter[f] = v.character;
        nodeDrive[f] = v.drive;
    }
}

void VantorelVoice::prepareFilterNodeValues (int f) noexcept
{
    auto& chunk = *area;
    const auto& b = engine->filters[f];
    const auto& d = dest.filters[f];

    struct Read
    {
        int destination;
        ParamPtr source;
        float fallback;
        bool modulatedWhenMissing;
    };
    // The order is a contract: NodeValues reads these streams by index, 0 for amount up to 4 for
    // resonance.
    const Read reads[5] = {{d.amount, b.amount, FilterNodeFallbacks::amount, false},
                           {d.cutoff, b.cutoff, FilterNodeFallbacks::cutoff, true},
                           {d.env, b.env, FilterNodeFallbacks::envAmount, true},
                           {dest.velFilter, engine->velFilter, FilterNodeFallbacks::velocityAmount, true},
                           {d.resonance, b.resonance, FilterNodeFallbacks::resonance, true}};

    for (int k = 0; k < 5; ++k)
    {
        const auto& r = reads[k];
        float* stream = chunk.nodeValues[f][k];
        // Without a source, amount takes its plain fallback and skips modulation; the other four
        // still go through modulatedChunk with their fallback.
        if (r.source == nullptr && !r.modulatedWhenMissing)
        {
            nodeConstants[f][k] = r.fallback;
            nodeStream[f][k] = {&nodeConstants[f][k], 0};
        }
        else if (modulatedChunk (r.destination, r.source, r.fallback, readAfterAllTicks, stream))
            nodeStream[f][k] = {stream, 1};
        else
        {
            // Step 0 makes every index read this one stored value.
            nodeConstants[f][k] = stream[0];
            nodeStream[f][k] = {&nodeConstants[f][k], 0};
        }
    }
}
} // namespace vantorel
