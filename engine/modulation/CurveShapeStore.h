#pragma once

#include "engine/core/CurveEvaluation.h"
#include "engine/modulation/CurveText.h"
#include "engine/modulation/ModulationMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// The user-drawn curve shapes: custom LFO and key-tracker shapes and the free nodes of the 18
// envelopes. The points live in fixed arrays that the audio thread reads through their atomic
// counts (republished as count 0, write, count); each drawing is also a text property of the
// parameter state, so it is saved and restored with the sound. Message thread only, apart
// from the engine's reads of the arrays.

namespace vantorel
{
constexpr int numLfoShapes = 6;
constexpr int numTrackerShapes = 4;
constexpr int numEnvelopeShapes = 18;
constexpr int maxEngineEnvelopeNodes = 26;

// The 18 envelopes in index order: the id used in keys, parameter ids and stage parameters.
extern const char* const envelopeTable[numEnvelopeShapes];

// The clamped copy of an envelope's nodes that the voices read.
struct EngineEnvelopeNodes
{
    CurvePoint nodes[maxEngineEnvelopeNodes];
    std::atomic<int> count { 0 };
};

// State-tree keys; the index is 0-based.
juce::Identifier lfoShapeKey (int lfo);
juce::Identifier trackerShapeKey (int tracker);
juce::Identifier envNodesKey (int envelope);

// Sets target to source's normalised value, notifying listeners and the host; nothing when
// either id is unknown.
void copyParameterValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& sourceId,
                         const juce::String& targetId);

class CurveShapeStore
{
public:
    CurveShapeStore (juce::AudioProcessorValueTreeState& parameters, ModulationMatrix& matrix);

    void setLfoShape (int lfo, const CurvePointList& points);
    void setTrackerShape (int tracker, const CurvePointList& points);
    void setEnvelopeNodes (int envelope, const CurvePointList& points);

    CurvePointList getLfoShape (int lfo) const;
    CurvePointList getTrackerShape (int tracker) const;
    CurvePointList getEnvelopeNodes (int envelope) const;

    // After a state load: every shape again from its property.
    void loadLfoShapes();
    void loadTrackerShapes();
    void loadEnvelopeNodes();

    void storeLfoShapeProperty (int lfo);
    void storeTrackerShapeProperty (int tracker);
    void storeEnvelopeNodesProperty (int envelope);

    void publishEnvelopeNodes (int envelope);

    // Moves after every change of any drawn shape or node list (an edit, a copy, a load), once
    // the new points are in place: a reader that sees it unchanged may keep what it built from them.
    std::uint32_t getRevision() const noexcept { return revision.load (std::memory_order_acquire); }

    bool isNodeSlotUsed (int slot) const;
    int allocateNodeSlot();
    void clearNodeSlotRoutes (int slot);
    void releaseUnusedNodeSlots();

    void copyEnvelopeSettings (int from, int to);
    void copyLfoSettings (int from, int to);

    //==============================================================================
    // The engine's view. Readers load the count once and read at most that many points.
    const CurvePoint* lfoShapePoints (int lfo) const noexcept { return lfoPoints[(size_t) lfo].data(); }
    const std::atomic<int>& lfoShapeCount (int lfo) const noexcept { return lfoCounts[(size_t) lfo]; }
    const CurvePoint* trackerShapePoints (int t) const noexcept { return trackerPoints[(size_t) t].data(); }
    const std::atomic<int>& trackerShapeCount (int t) const noexcept { return trackerCounts[(size_t) t]; }
    const CurvePoint* envelopeNodePoints (int e) const noexcept { return envelopePoints[(size_t) e].data(); }
    const std::atomic<int>& envelopeNodeCount (int e) const noexcept { return envelopeCounts[(size_t) e]; }
    const EngineEnvelopeNodes& getEngineEnvelopeNodes (int e) const noexcept
    {
        return engineNodes[(size_t) e];
    }

private:
    using PointArray = std::array<CurvePoint, maxCurvePoints>;

    void loadCurveProperty (CurvePoint* array, std::atomic<int>& count, const juce::Identifier& key);
    void storeCurveProperty (const CurvePoint* array, const std::atomic<int>& count,
                             const juce::Identifier& key);

    juce::AudioProcessorValueTreeState& parameters;
    ModulationMatrix& matrix;

    std::array<PointArray, numLfoShapes> lfoPoints {};
    std::array<std::atomic<int>, numLfoShapes> lfoCounts {};
    std::array<PointArray, numTrackerShapes> trackerPoints {};
    std::array<std::atomic<int>, numTrackerShapes> trackerCounts {};
    std::array<PointArray, numEnvelopeShapes> envelopePoints {};
    std::array<std::atomic<int>, numEnvelopeShapes> envelopeCounts {};
    std::array<EngineEnvelopeNodes, numEnvelopeShapes> engineNodes {};
    std::atomic<std::uint32_t> revision { 0 };

    JUCE_DECLARE_NON_COPYABLE (CurveShapeStore)
};
} // namespace vantorel
