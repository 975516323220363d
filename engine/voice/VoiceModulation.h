#pragma once

#include "engine/core/DspMath.h"
#include "engine/core/EngineState.h"
#include "engine/core/ModDestinations.h"
#include "engine/core/VoiceEngineInputs.h"
#include "engine/voice/ParameterValueCache.h"

#include <atomic>
#include <cstdint>

// One voice's side of modulation: the generation-stamped parameter reads through the shared
// value cache, the global offsets (block or per sample), and the voice's own route sums over
// the note engine's compiled lists (key trackers and voice random, per-voice LFOs, envelopes).
// Route sums visit only the routes of the destination asked for: the lists carry an index by
// destination, built in list order when they are compiled, so sums keep the list's order.

namespace vantorel
{
struct RouteShapingGlobals;
struct VoiceModulationInputs;
struct CompiledModRoute;
struct VoiceRouteList;
class ParameterValueCache;

constexpr int numVoiceTrackerSources = 5; // track1..4, voice random
constexpr int numVoiceEnvelopeSources = 18;

// Shapes one route's source value by its own range and curve and the global shaping offsets.
float shapeRoute (float value, bool bipolar, bool identity, float min, float max, float curve,
                  const RouteShapingGlobals& globals) noexcept;

enum VoiceRouteBits : std::uint8_t
{
    trackerRouteBit = 1,
    voiceLfoRouteBit = 2,
    envelopeRouteBit = 4
};

// Per-sample source values for a stretch of samples: null entries hold their current value.
struct VoiceSourceStreams
{
    const float* lfo[numVoiceLfos]{};
    const float* envelopes[numVoiceEnvelopeSources]{};
};

class VoiceModulation
{
public:
    VoiceModulation() noexcept;

    void attach (const EngineState* engine, const VoiceEngineInputs* inputs) noexcept;

    //==============================================================================
    // Render calls: the cache is on between these two.
    void beginRenderCall() noexcept;
    void endRenderCall() noexcept { cacheOn = false; }
    std::uint32_t generation() const noexcept { return cacheGeneration; }
    // The shared cache while it is on, else null.
    ParameterValueCache* cacheInUse() const noexcept { return cacheOn ? engine->valueCache : nullptr; }

    // The parameter's value, read once per render call through the shared cache while it is on.
    // Inline: the stages ask for dozens of values a stretch.
    float cachedValue (int destination, ParamPtr source, float fallback) noexcept
    {
        if (cacheOn)
            return engine->valueCache->read (destination, source, fallback, cacheGeneration);
        return paramOr (source, fallback);
    }

    //==============================================================================
    // False only when the engine's activity flags mark the destination unmodulated.
    bool isActive (int destination) const noexcept
    {
        if ((unsigned)destination >= (unsigned)numModDestinations)
            return false;
        return activeFlags == nullptr || activeFlags[destination] != 0;
    }

    // The destination's offset may change within the render call: a live global route whose
    // sum moves over the block, or a route from a per-voice LFO or an envelope (trackers hold
    // for the note). A held destination reads one offset for the call: the same value the
    // per-sample read gives on every sample.
    bool movesWithinCall (int destination) const noexcept
    {
        if (!isActive (destination))
            return false;
        if ((routeFlags (destination) & (voiceLfoRouteBit | envelopeRouteBit)) != 0)
            return true;
        return !heldReadsOn() || heldSlot == nullptr || *heldSlot == nullptr || (*heldSlot)[destination] == 0;
    }
    // Held, and no voice route of any kind: the block offset alone is the whole modulation.
    bool heldAtBlockOffset (int destination) const noexcept
    {
        return !movesWithinCall (destination) && routeFlags (destination) == 0;
    }

    // Held destinations read once per call (the engine's paths, on by default); off, every live
    // route takes its per-sample path, which the equivalence tests render against.
    bool heldReadsOn() const noexcept { return engine == nullptr || engine->paths.heldReads; }

    // Global part (sample column, or the block offset for column < 0 or out of range) plus the
    // voice's route sums. envelopeLevels: the 18 envelope outputs (may be null: 0).
    float modulationOffset (int destination, int column, const float* envelopeLevels) const noexcept;
    float blockOffset (int destination) const noexcept;

    // Unrouted destinations cost one inline test.
    float readParameter (int destination, ParamPtr source, float fallback, int column,
                         const float* envelopeLevels) noexcept
    {
        const float base = cachedValue (destination, source, fallback);
        const float offset = isActive (destination) ? modulationOffset (destination, column, envelopeLevels) : 0.0f;
        return clamp01 (base + offset);
    }
    float modulatedValue (ParamPtr source, int destination, int column,
                          const float* envelopeLevels) const noexcept;

    float sumTrackerRoutes (int destination) const noexcept;
    float sumVoiceLfoRoutes (int destination) const noexcept;
    float sumEnvelopeRoutes (int destination, const float* envelopeLevels) const noexcept;

    // The offsets of one destination for count samples from the host-buffer column first,
    // exactly as modulationOffset would give them sample by sample.
    void fillOffsets (int destination, int firstColumn, int count, const VoiceSourceStreams& streams,
                      const float* envelopeLevels, float* out) const noexcept;

    // Writes the voice's route sums for every destination a per-voice route targets.
    void collect (float* values, const float* envelopeLevels) const noexcept;

    //==============================================================================
    // Route flags and the envelope slots the envelope routes read; once per render call and
    // at note start. The activity flags are taken afresh here too.
    void rebuildRouteFlags() noexcept;
    std::uint8_t routeFlags (int destination) const noexcept
    {
        return destination >= 0 && destination < numModDestinations ? flags[destination] : 0;
    }
    bool envelopeIsRouted (int slot) const noexcept { return envelopeRouted[slot]; }
    std::uint32_t routedEnvelopeSlots() const noexcept { return envelopeRoutedSlots; } // one bit per slot
    // Some per-voice route targets a destination: without one, every read is the global one.
    bool anyVoiceRoutes() const noexcept { return flaggedCount > 0; }

    // Mod envelope 0..7 is used by an envelope route (the engine's flags; false when absent).
    bool modEnvelopeUsed (int envelope) const noexcept;
    // The slot's user node list, or null with count 0.
    const CurvePoint* envelopeNodes (int slot, int& count) const noexcept;

    //==============================================================================
    // Trackers: sources 0..3 track1..4, 4 the voice random value.
    void setTrackerValue (int source, float value) noexcept { trackers[source] = value; }
    float trackerValue (int source) const noexcept { return trackers[source]; }

    // Voice LFOs: zeroed and stepped once at note start; stepped every sample.
    void restartVoiceLfos (std::uint32_t seed) noexcept;
    void stepVoiceLfos() noexcept;
    bool voiceLfoActive (int lfo) const noexcept;
    bool anyVoiceLfoActive() const noexcept;
    float voiceLfoValue (int lfo) const noexcept { return lfoValue[lfo]; }

    const RouteShapingGlobals& shapingGlobals() const noexcept;

private:
    void takeActiveFlags() noexcept;
    const VoiceLfoSettings& lfoSettings (int lfo) const noexcept;
    template <typename SourceAt>
    float sumList (const VoiceRouteList& list, int destination, SourceAt&& sourceAt) const noexcept;

    const EngineState* engine = nullptr;
    const VoiceModulationInputs* inputs = nullptr;
    const std::uint8_t* const* anyRouteSlot = nullptr; // &inputs->anyRoute (null without inputs)
    // *anyRouteSlot as taken at attach, note start and each render call (null: all active).
    const std::uint8_t* activeFlags = nullptr;
    const std::uint8_t* const* heldSlot = nullptr;     // &inputs->globalHeld (null without inputs)
    const VoiceLfoSettings* lfos = nullptr;

    std::uint32_t cacheGeneration = 0;
    bool cacheOn = false;

    // Which lists route onto each destination, rebuilt with the route flags.
    std::uint8_t flags[numModDestinations]{};
    std::int32_t flagged[numModDestinations]{};
    int flaggedCount = 0;
    bool indexed = false;
    bool envelopeRouted[numVoiceEnvelopeSources]{};
    bool anyEnvelopeRouted = false; // some entry of envelopeRouted is set
    std::uint32_t envelopeRoutedSlots = 0;

    float trackers[numVoiceTrackerSources]{};

    float lfoValue[numVoiceLfos]{}, lfoTarget[numVoiceLfos]{}, lfoCountdown[numVoiceLfos]{};
    std::uint32_t lfoRandom = 0;
};
} // namespace vantorel
