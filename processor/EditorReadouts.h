#pragma once

class VantorelProcessor;

namespace vantorel
{
struct VoiceMarker;
}

// What the modulator panels draw of the running modulators: values the audio thread publishes
// once per block as relaxed atomics, read here without locks or waiting.
struct EditorReadouts
{
    // LFO 1..6's phase 0..1 of its latest block; 0 for another number.
    static float lfoPhase (const VantorelProcessor& processor, int lfo) noexcept;

    // Envelope row 0..17's playhead: its state (negative while the envelope is silent), level,
    // segment, the level the segment started at and the progress through it. -1 for a bad row.
    struct Playhead
    {
        float state = -1.0f, level = 0.0f, segment = -1.0f, startLevel = 0.0f, progress = 0.0f;
    };
    static Playhead envelopePlayhead (const VantorelProcessor& processor, int row) noexcept;

    // The newest snapshot of the sounding voices (at most 16): copied into out, the count returned.
    static int voiceMarkers (const VantorelProcessor& processor, vantorel::VoiceMarker* out, int capacity) noexcept;
};
