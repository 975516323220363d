/*
 * Carries voice and modulation state from the audio thread to the editor through relaxed atomics,
 * which have no order among themselves. Each block with the editor open offers display peaks, and
 * a sample countdown decides when the fuller snapshot follows. Both steps share scratch, one value
 * per destination, and the routedOnly flag, which decides how much of it is cleared and published.
 * The flag may be set only after a full pass, because the narrow passes rely on the zeros that
 * pass left behind.
 */
#include "engine/voice/EditorSnapshot.h"

#include "engine/voice/VantorelSynthesiser.h"

#include <algorithm>

namespace vantorel
{
EditorSnapshot::EditorSnapshot (VantorelSynthesiser& s, ModulationMatrix& m, const ModulationRouter& r,
                                const ModEnvelopeBank& e)
    : synth (s), matrix (m), router (r), envelopes (e)
{
    // A negative position means the envelope is not running, so nothing appears to play before the
    // first snapshot.
    for (int k = 0; k < numEnvelopes; ++k)
        playheads[(size_t) (k * valuesPerPlayhead)].store (-1.0f, std::memory_order_relaxed);
}

void EditorSnapshot::publish (int numSamples, bool editorOpen, double sampleRate) noexcept
{
    if (! editorOpen)
    {
        countdown = 0;
        routedOnly = false;
        return;
    }

    // A new routing: everything is published again, with a snapshot in this block.
    if (router.getCompileCount() != watchedCompile)
    {
        routedOnly = false;
        countdown = 0;
    }

    updateDisplayPeaks();
    countdown -= numSamples;
    if (countdown < 1)
    {
        updateEditorSnapshot();
        // At 48000 Hz this is 1600 samples; with blocks of 512 the countdown reaches -448 in the
        // fourth block, which takes the next snapshot. The overshoot is dropped, and the minimum
        // of 1 keeps the countdown positive at very low rates.
        countdown = std::max (1, (int) (sampleRate / 30.0));
    }
}

void EditorSnapshot::watchRoutedDestinations() noexcept
{
    const auto* anyRoute = router.getVoiceInputs().anyRoute;
    watchedCount = 0;
    for (int d = 0; d < numModDestinations; ++d)
        if (anyRoute != nullptr && anyRoute[d] != 0)
            watched[(size_t) watchedCount++] = d;
    // Remembering the compile lets publish notice when this list is out of date. A null anyRoute
    // leaves the list empty.
    watchedCompile = router.getCompileCount();
}

// A voice writes only routed destinations: while only those are published, the rest of
// scratch holds the zeros of the last full clear.
void EditorSnapshot::clearScratch() noexcept
{
    if (! routedOnly)
    {
        scratch.fill (0.0f);
        return;
    }
    for (int i = 0; i < watchedCount; ++i)
        scratch[(size_t) watched[(size_t) i]] = 0.0f;
}

void EditorSnapshot::updateDisplayPeaks() noexcept
{
    // Clearing comes first so that a destination the newest voice does not write offers its global
    // offset alone, not the last block's voice value.
    clearScratch();
    if (synth.mayHaveSoundingVoices())
        synth.collectNewestVoice (scratch.data());

    const auto* offsets = matrix.modulationOffsets();
    const auto offer = [&] (int d)
    { matrix.offerDisplayPeak (d, offsets[d].load (std::memory_order_relaxed) + scratch[(size_t) d]); };
    if (routedOnly)
        for (int i = 0; i < watchedCount; ++i)
            offer (watched[(size_t) i]);
    else
        for (int d = 0; d < numModDestinations; ++d)
            offer (d);
}

void EditorSnapshot::updateEditorSnapshot() noexcept
{
    int count = 0;
    if (synth.mayHaveSoundingVoices())
    {
        count = synth.snapshotVoices (markers, time, level, segment, startLevel, fraction, scratch.data());
    }
    else
    {
        // What a walk over voices without a note gives.
        for (int k = 0; k < numEnvelopes; ++k)
        {
            time[k] = segment[k] = fraction[k] = -1.0f;
            level[k] = startLevel[k] = 0.0f;
        }
        // Without this, the voice values collected for the peaks could be published as modulation
        // of a silent synthesiser.
        clearScratch();
    }

    markerCount.store (count, std::memory_order_relaxed);
    // Every marker slot is stored whatever the count, four floats each: marker 2 fills entries 8
    // to 11, the layout getMarker reads back.
    for (int i = 0; i < VoiceMarkers::capacity; ++i)
    {
        const auto& m = markers.markers[i];
        markerValues[(size_t) (4 * i)].store (m.keyPosition, std::memory_order_relaxed);
        markerValues[(size_t) (4 * i + 1)].store (m.velocity, std::memory_order_relaxed);
        markerValues[(size_t) (4 * i + 2)].store (m.releaseVelocity, std::memory_order_relaxed);
        markerValues[(size_t) (4 * i + 3)].store (m.sounding, std::memory_order_relaxed);
    }

    // A global mod envelope that no voice runs shows its own playhead while it runs.
    for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
    {
        // A position of 0 or more came from a voice and takes precedence over the bank's envelope
        // of the same index.
        if (time[e] >= 0.0f)
            continue;
        const auto p = envelopes.getPlayhead (e);
        if (p.position < 0.0f)
            continue;
        time[e] = p.position;
        level[e] = p.level;
        segment[e] = p.segment;
        startLevel[e] = p.startValue;
        fraction[e] = p.progress;
    }

    for (int e = 0; e < numEnvelopes; ++e)
    {
        // The order here is the field index of getPlayhead: the level of envelope 2 is entry 2 * 5
        // + 1 = 11.
        const float values[valuesPerPlayhead] = { time[e], level[e], segment[e], startLevel[e], fraction[e] };
        for (int f = 0; f < valuesPerPlayhead; ++f)
            playheads[(size_t) (e * valuesPerPlayhead + f)].store (values[f], std::memory_order_relaxed);
    }

    auto* display = matrix.voiceDisplayModulation();
    if (routedOnly)
    {
        for (int i = 0; i < watchedCount; ++i)
        {
            const int d = watched[(size_t) i];
            display[d].store (scratch[(size_t) d], std::memory_order_relaxed);
        }
        // Unrouted displays need no store, as the full pass already wrote them and no voice has
        // changed them since.
        return;
    }

    for (int d = 0; d < numModDestinations; ++d)
        display[d].store (scratch[(size_t) d], std::memory_order_relaxed);
    // Every destination is published now: from here on the routed ones are enough.
    watchRoutedDestinations();
    // Set last, since the list must match the current routing before clearScratch and the peak
    // loop start to depend on it.
    routedOnly = true;
}

// An index out of range gives a default marker. The sounding flag travels as a float, so it is
// turned back into 0 or 1 by comparing with 0.5.
VoiceMarker EditorSnapshot::getMarker (int index) const noexcept
{
    VoiceMarker m;
    if (index < 0 || index >= VoiceMarkers::capacity)
        return m;
    m.keyPosition = markerValues[(size_t) (4 * index)].load (std::memory_order_relaxed);
    m.velocity = markerValues[(size_t) (4 * index + 1)].load (std::memory_order_relaxed);
    m.releaseVelocity = markerValues[(size_t) (4 * index + 2)].load (std::memory_order_relaxed);
    m.sounding = markerValues[(size_t) (4 * index + 3)].load (std::memory_order_relaxed) > 0.5f ? 1 : 0;
    return m;
}
} // namespace vantorel
