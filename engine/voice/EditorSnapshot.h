#pragma once

#include "engine/modulation/ModEnvelopeBank.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/ModulationRouter.h"
#include "engine/voice/VoiceMarkers.h"

#include <array>
#include <atomic>
#include <cstdint>

class VantorelSynthesiser;

// What the editor draws of the voices while it is open: the per-destination display peaks in
// every block, and about 30 times a second the voice markers, the envelope playheads and the
// newest voice's per-voice modulation. Audio thread, after the render; the only lock taken is
// the synthesiser's voice lock while it walks its voices, and only while a voice may sound.
//
// Only a destination with a route can carry a value other than 0. Once a snapshot has published
// every destination under the router's current compile, later blocks publish only the routed
// ones; a new compile, or opening the editor again, publishes everything once more.

namespace vantorel
{
class EditorSnapshot
{
public:
    static constexpr int numEnvelopes = 18;
    static constexpr int valuesPerPlayhead = 5; // position, level, segment, start value, progress

    EditorSnapshot (VantorelSynthesiser& synthesiser, ModulationMatrix& matrix, const ModulationRouter& router,
                    const ModEnvelopeBank& envelopes);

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
    // True while the blocks publish only the routed destinations.
    bool publishesRoutedOnly() const noexcept { return routedOnly; }

private:
    void watchRoutedDestinations() noexcept;
    void clearScratch() noexcept;

    VantorelSynthesiser& synth;
    ModulationMatrix& matrix;
    const ModulationRouter& router;
    const ModEnvelopeBank& envelopes;

    // The destinations with a route under compile watchedCompile of the router.
    std::array<std::int32_t, numModDestinations> watched {};
    int watchedCount = 0;
    std::uint64_t watchedCompile = 0;
    bool routedOnly = false;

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
