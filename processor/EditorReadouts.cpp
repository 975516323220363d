/*
 * Copies modulator values out of the processor's shared sources into plain numbers the editor can
 * draw. A bad LFO or row number is answered with a resting value before any source is read.
 */
#include "processor/EditorReadouts.h"

#include "processor/VantorelProcessor.h"

#include <algorithm>

float EditorReadouts::lfoPhase (const VantorelProcessor& processor, int lfo) noexcept
{
    // LFO numbers count from 1 here but from 0 in the source, so LFO 6 reads index 5.
    if (lfo < 1 || lfo > 6)
        return 0.0f;
    return processor.modSources.getLfoPhase (lfo - 1);
}

EditorReadouts::Playhead EditorReadouts::envelopePlayhead (const VantorelProcessor& processor, int row) noexcept
{
    Playhead p;
    if (row < 0 || row >= vantorel::EditorSnapshot::numEnvelopes)
        return p;
    const auto& snapshot = processor.editorSnapshot;
    p.state = snapshot.getPlayhead (row, 0);
    p.level = snapshot.getPlayhead (row, 1);
    p.segment = snapshot.getPlayhead (row, 2);
    p.startLevel = snapshot.getPlayhead (row, 3);
    p.progress = snapshot.getPlayhead (row, 4);
    return p;
}

int EditorReadouts::voiceMarkers (const VantorelProcessor& processor, vantorel::VoiceMarker* out, int capacity) noexcept
{
    const auto& snapshot = processor.editorSnapshot;
    // The smallest of the caller's capacity, the fixed marker capacity and the published count
    // wins: 9 markers with room for 4 copy 4.
    const int count = juce::jlimit (0, std::min (capacity, vantorel::VoiceMarkers::capacity), snapshot.getMarkerCount());
    for (int i = 0; i < count; ++i)
        out[i] = snapshot.getMarker (i);
    return count;
}
