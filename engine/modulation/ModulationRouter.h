#pragma once

#include "engine/modulation/CurveShapeStore.h"
#include "engine/modulation/ModIds.h"
#include "engine/modulation/ModulationMatrix.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The audio thread's side of the matrix: compiles the cells into route lists when the matrix
// revision or the per-note slot mask moved, evaluates the global routes sample by sample into
// one buffer channel per destination, and publishes the block offsets and source values.
// Everything is sized at construction or in prepare; compile and evaluation never allocate.

namespace vantorel
{
// 1 for destinations that every voice evaluates itself.
bool isStaticVoiceDestination (int destination) noexcept;

// A static voice destination, or a parameter of an effect slot that runs per note (bit
// (d - 327) / 159 of the mask).
bool isVoiceDestination (std::uint32_t perNoteSlotMask, int destination) noexcept;

// The six slots' per-note bits from their type indices and per-note switches.
std::uint32_t perNoteSlotMask (const std::array<int, numFxSlots>& types,
                               const std::array<bool, numFxSlots>& perNoteSwitches) noexcept;

// The four "mod-global-*" offsets, each (clamp(p, 0, 1) - 0.5) * 2 (0 for a missing one).
struct RouteShapingGlobals
{
    float amount = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    float curve = 0.0f;
    bool identity = true; // all four exactly 0
};

struct GlobalShapeParameters
{
    const std::atomic<float>* amount = nullptr; // "mod-global-amount"
    const std::atomic<float>* min = nullptr;    // "mod-global-min"
    const std::atomic<float>* max = nullptr;    // "mod-global-max"
    const std::atomic<float>* curve = nullptr;  // "mod-global-curve"

    static GlobalShapeParameters bind (const juce::AudioProcessorValueTreeState& parameters);
};

struct GlobalModRoute
{
    std::int32_t source = 0;
    std::int32_t destination = 0;
    float amount = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float curve = 0.5f;
    std::uint8_t sourceBipolar = 0;
    std::int32_t via = -1;
    std::uint8_t viaBipolar = 0;
    std::uint8_t identityShape = 1; // min 0, max 1, curve 0.5
};

// One entry of a per-voice list (28 bytes). Byte 24 is the source's polarity (always 0 in the
// envelope list: envelopes are unipolar), byte 25 whether the route's own shape is neutral.
struct CompiledModRoute
{
    std::int32_t source = 0;      // index within the list's own source numbering
    std::int32_t destination = 0; // 0..1366
    float amount = 0.0f;          // already multiplied by the via factor taken at compile time
    float min = 0.0f;
    float max = 1.0f;
    float curve = 0.5f;
    std::uint8_t bipolar = 0;
    std::uint8_t identityShape = 1;
    std::uint8_t reserved[2] {};
};
static_assert (sizeof (CompiledModRoute) == 28, "the voices read this layout");

// A compiled per-voice list, with an index by destination built at compile time: the routes
// of destination d are routes[destinationOrder[i]] for i in destinationStart[d] ..
// destinationStart[d + 1] - 1, in list order.
struct VoiceRouteList
{
    const CompiledModRoute* routes = nullptr;
    std::int32_t count = 0;
    const std::int32_t* destinationStart = nullptr; // numModDestinations + 1 entries
    const std::int32_t* destinationOrder = nullptr; // count entries
};

constexpr int numVoiceEnvelopes = 18;
constexpr int numGlobalModEnvelopes = 8;
constexpr int numGlobalLfos = numSourceLfos;

// What the voices read each block; written only by the audio thread before the render.
struct VoiceModulationInputs
{
    VoiceRouteList trackerRoutes;           // sources 0..3 track1..4, 4 voice-random
    VoiceRouteList lfoRoutes;               // sources 0..5 lfo1..6 (per-voice LFOs only)
    VoiceRouteList envelopeRoutes;          // sources 0..17: modenv1..8, env-filter1..3, env-noise1..3,
                                            // env-osc1..3, env-sub
    const std::uint8_t* anyRoute = nullptr; // per destination: some non-bypassed route
    // Per destination: the global routes' sum holds one value over the whole block (1 when
    // no global route reaches it); voice routes are not counted.
    const std::uint8_t* globalHeld = nullptr;
    const std::uint8_t* modEnvelopeUsed = nullptr; // per mod envelope 1..8: an envelope route uses it
    const EngineEnvelopeNodes* envelopeNodes[numVoiceEnvelopes] {}; // null while an entry is empty
    RouteShapingGlobals globals;
    std::uint32_t perNoteSlotMask = 0;
};

// The block's source values: a source either has one value per sample (at least the block's
// length), or holds one value for the whole block. A source's published value is its last
// sample, or value[] when it has no samples or the block is empty.
struct ModSourceBlock
{
    const float* perSample[numModSources] {}; // null: use value[] for every sample
    float value[numModSources] {};

    float at (int source, int sample) const noexcept
    {
        return perSample[source] != nullptr ? perSample[source][sample] : value[source];
    }
};

class ModulationRouter
{
public:
    static constexpr int maxGlobalRoutes = 512;
    static constexpr int trackerListCapacity = 5 * numModDestinations;  // 6,835
    static constexpr int lfoListCapacity = 6 * numModDestinations;      // 8,202
    static constexpr int envelopeListCapacity = 8 * numModDestinations; // 10,936

    // curves may be null; the envelope node pointers then stay null.
    explicit ModulationRouter (ModulationMatrix& matrix, const CurveShapeStore* curves = nullptr);

    void setGlobalShapeParameters (const GlobalShapeParameters& p) noexcept { globalParameters = p; }

    // Message thread, before the first block: sizes the per-sample buffer to the block size
    // (at least 1 sample), clears it and forces a compile on the next block.
    void prepare (int maximumBlockSize);

    // Audio thread, every block, once the LFOs' per-voice flags are known. Recompiles only
    // when the matrix revision, the per-note mask or a per-voice flag moved; publishes the
    // voice inputs always.
    void compileModRoutes (std::uint32_t perNoteSlotMask,
                           const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept;

    // Audio thread, every block after compileModRoutes: evaluates the global routes over
    // min(numSamples, buffer length) samples, writes the routed channels, then publishes the
    // offsets and the 52 source values.
    void computeModulation (const ModSourceBlock& sources, int numSamples) noexcept;

    //==============================================================================
    const juce::AudioBuffer<float>& getModulationBuffers() const noexcept { return buffers; }
    const VoiceModulationInputs& getVoiceInputs() const noexcept { return inputs; }
    const RouteShapingGlobals& getGlobals() const noexcept { return inputs.globals; }

    int getGlobalRouteCount() const noexcept { return routeCount; }
    const GlobalModRoute& getGlobalRoute (int index) const noexcept { return routes[(size_t) index]; }
    bool isRouted (int destination) const noexcept { return routed[(size_t) destination] != 0; }
    int getRoutedCount() const noexcept { return routedCount; }
    const std::int32_t* getRoutedList() const noexcept { return routedList.data(); }
    // The source feeds a global route, or is the via of one (the LFOs then run per sample).
    bool isSourceUsed (int source) const noexcept { return sourceUsed[(size_t) source] != 0; }

    // Compiles of either kind, and those that rescanned the whole matrix. A compile after edits
    // of a few cells redoes only those cells' sources and destinations.
    std::uint64_t getCompileCount() const noexcept { return compileCount; }
    std::uint64_t getFullCompileCount() const noexcept { return fullCompileCount; }
    // The next compile rescans the whole matrix.
    void requestFullCompile() noexcept { compiledOnce = false; }

    // At most this many cell edits between two blocks are recompiled one by one.
    static constexpr int maxIncrementalCells = 32;

private:
    struct ListStorage
    {
        explicit ListStorage (int capacity);
        void clear() noexcept { count = 0; }
        bool push (const CompiledModRoute& r, float cellAmount, std::int32_t via) noexcept;
        void buildIndex() noexcept;
        VoiceRouteList view() const noexcept;
        // Replaces the entries of one list source with those of row (which holds only that
        // source); false, with nothing changed, when they do not fit.
        bool replaceSource (int listSource, const ListStorage& row) noexcept;

        int capacity;
        int count = 0;
        std::unique_ptr<CompiledModRoute[]> routes;
        std::unique_ptr<std::int32_t[]> start;
        std::unique_ptr<std::int32_t[]> order;
        // Per entry: the cell's own amount and its via, so the via factor can be taken again.
        std::unique_ptr<float[]> cellAmounts;
        std::unique_ptr<std::int32_t[]> vias;
    };

    void readGlobals() noexcept;
    void rebuild (std::uint32_t perNoteSlotMask,
                  const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept;
    bool recompileChangedCells (std::uint64_t revision, std::uint32_t perNoteSlotMask,
                                const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept;
    ListStorage* voiceListFor (int source, const std::array<bool, numGlobalLfos>& perVoiceLfos,
                               int& listSource) noexcept;
    void compileRow (int source, std::uint32_t perNoteSlotMask,
                     const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept;
    bool replaceGlobalRoutesOf (int source) noexcept;
    void indexGlobalRoutes() noexcept;
    void markUsedModEnvelopes() noexcept;
    void refreshVoiceVias() noexcept;
    void refreshVoiceModulationInputs() noexcept;
    float viaFactorNow (int via) const noexcept;
    void releaseUnroutedDestinations() noexcept;

    ModulationMatrix& matrix;
    const CurveShapeStore* curves;
    GlobalShapeParameters globalParameters;

    juce::AudioBuffer<float> buffers;
    std::vector<float> shapedScratch, viaScratch; // one block each, sized in prepare

    // Route table.
    std::array<GlobalModRoute, maxGlobalRoutes> routes {};
    int routeCount = 0;
    std::array<std::uint8_t, numModDestinations> routed {};
    std::array<std::int32_t, numModDestinations> routedList {};
    int routedCount = 0;
    // Routes grouped by destination, in table order within each: the routes of
    // routedList[i] are routes[routeOrder[routeStart[i] .. routeStart[i + 1] - 1]].
    std::array<std::int32_t, numModDestinations + 1> routeStart {};
    std::array<std::int32_t, maxGlobalRoutes> routeOrder {};
    std::array<std::uint8_t, numModSources> sourceUsed {};
    bool globalNeutral = true;

    ListStorage trackerList { trackerListCapacity };
    ListStorage lfoList { lfoListCapacity };
    ListStorage envelopeList { envelopeListCapacity };
    std::array<std::uint8_t, numModDestinations> anyRoute {};
    std::array<std::uint8_t, numModDestinations> held {};
    std::array<std::uint8_t, numGlobalModEnvelopes> modEnvelopeUsed {};

    VoiceModulationInputs inputs;

    std::uint64_t lastCompiledRevision = 0;
    std::uint32_t lastMask = 0;
    std::array<bool, numGlobalLfos> lastPerVoiceLfos {};
    bool compiledOnce = false;
    bool routingChanged = true;
    std::uint64_t compileCount = 0;
    std::uint64_t fullCompileCount = 0;
    // The last full compile dropped routes because a list or the table was full: until the
    // next one, edits are not recompiled one by one (which routes were dropped is not kept).
    bool compileDroppedRoutes = false;

    // One source's routes as the compiler found them, before they join the lists.
    ListStorage rowVoiceRoutes { numModDestinations };
    std::array<GlobalModRoute, numModDestinations> rowGlobalRoutes {};
    int rowGlobalCount = 0;

    // Channels written since they were last cleared, and offsets that may be non-zero.
    std::array<std::uint8_t, numModDestinations> dirty {};
    std::array<std::uint8_t, numModDestinations> offsetWritten {};

    JUCE_DECLARE_NON_COPYABLE (ModulationRouter)
};
} // namespace vantorel
