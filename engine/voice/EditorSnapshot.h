#pragma once

#include "engine/modulation/ModEnvelopeBank.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/voice/VoiceMarkers.h"

#include <array>
#include <atomic>

class VantorelSynthesiser;

// What the editor draws of the voices while it is open: the per-destination display peaks in
// every block, and about 30 times a second the voice markers, the envelope playheads and the
// newest voice's per-voice modulation. Audio thread, after the render; the only lock taken is
// the synthesiser's voice lock while it walks its voices.

namespace vantorel
{
class EditorSnapshot
{
public:
    static constexpr int numEnvelopes = 18;
    static constexpr int valuesPerPlayhead = 5; // position, level, segment, start value, progress

    EditorSnapshot (VantorelSynthesiser& synthesiser, ModulationMatrix& matrix, const ModEnvelopeBank& envelopes);

    // Every block after the render. While the editor is closed nothing is written and the
    // countdown stays 0, so the first block after opening takes a snapshot.
    void publish (int numSamples, bool editorOpen, double sampleRate) noexcept;

    void updateDisplayPeaks() noexcept;
    void updateEditorSnapshot() noexcept;

    //==============================================================================
    int getMarkerCount() const noexcept { return markerCount.load (std::memory_order_relaxed); }
    VoiceMarker getMarker (int index) const noexcept;
    float getPlayhead (int envelope, int field) const noexcept
    {
        return playheads[(size_t) (envelope * valuesPerPlayhead + field)].load (std::memory_order_relaxed);
    }
    int getCountdown() const noexcept { return countdown; }

private:
    VantorelSynthesiser& synth;
    ModulationMatrix& matrix;
    const ModEnvelopeBank& envelopes;

    std::array<float, numModDestinations> scratch {};
    VoiceMarkers markers;
    float time[numEnvelopes] {}, level[numEnvelopes] {}, segment[numEnvelopes] {}, startLevel[numEnvelopes] {},
        fraction[numEnvelopes] {};

    std::atomic<int> markerCount { 0 };
    std::array<std::atomic<float>, VoiceMarkers::capacity * 4> markerValues {};
    std::array<std::atomic<float>, numEnvelopes * valuesPerPlayhead> playheads {};
    int countdown = 0;
};
} // namespace vantorel
