#pragma once

#include "engine/modulation/ModIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The modulation matrix store: one cell per source and destination, the per-source bypass
// bytes, the values the audio thread publishes for display, and the revision counters that
// tell readers something changed. Cells are written on the message thread without a lock,
// field by field with atomic exchanges; the audio thread reads them only when it recompiles
// after matrixRevision moved, so a half-written cell is corrected one block later.

namespace vantorel
{
constexpr int numModCells = numModSources * numModDestinations; // 71,084

struct ModMatrixCell
{
    std::atomic<float> amount { 0.0f }; // -1..1
    std::atomic<float> min { 0.0f };    // 0..1
    std::atomic<float> max { 1.0f };    // 0..1; may be below min (the route then runs downwards)
    std::atomic<float> curve { 0.5f };  // 0..1, 0.5 straight
    std::atomic<std::int32_t> via { -1 };
    std::atomic<std::uint8_t> bypass { 0 };
};

struct RouteShape
{
    float min = 0.0f;
    float max = 1.0f;
    float curve = 0.5f;
    std::int32_t via = -1;

    bool operator== (const RouteShape& o) const noexcept
    {
        return min == o.min && max == o.max && curve == o.curve && via == o.via;
    }
    bool operator!= (const RouteShape& o) const noexcept { return ! (*this == o); }
};

// The switches that decide whether a source swings both ways. Null means "not bound": the
// source then uses its default polarity (lanes: unipolar).
struct PolaritySwitches
{
    const std::atomic<float>* lfoUnipolar[6] {};   // "lfo1-unipolar" .. "lfo6-unipolar"
    const std::atomic<float>* macroBipolar[8] {};  // "macro1-bipolar" .. "macro8-bipolar"
    const std::atomic<float>* trackUnipolar[4] {}; // "track1-unipolar" .. "track4-unipolar"
    const std::atomic<float>* laneBipolar[4] {};   // "lane1-bipolar" .. "lane4-bipolar"

    // Binds every switch that exists in the parameter state.
    static PolaritySwitches bind (const juce::AudioProcessorValueTreeState& parameters);
};

class ModulationMatrix
{
public:
    ModulationMatrix();

    // Cell defaults everywhere, every source bypass cleared, every published source value 0.
    void resetCells() noexcept;
    // Offsets and voice display values 0, every display peak empty (NaN).
    void resetDisplayValues() noexcept;

    void setPolaritySwitches (const PolaritySwitches& switches) noexcept { polarity = switches; }

    // Called after every change that hosts should see as a change of the non-parameter
    // state (the processor passes updateHostDisplay with nonParameterStateChanged).
    std::function<void()> onHostNotification;

    //==============================================================================
    // Message-thread accessors. Unknown ids: getters return their default, setters false.
    bool setRouteAmount (const juce::String& source, const juce::String& destination, float amount);
    bool setRouteAmount (int source, int destination, float amount);
    float getRouteAmount (const juce::String& source, const juce::String& destination) const noexcept;

    bool setRouteShape (const juce::String& source, const juce::String& destination, RouteShape shape);
    RouteShape getRouteShape (const juce::String& source, const juce::String& destination) const noexcept;

    bool setRouteBypassed (const juce::String& source, const juce::String& destination, bool bypassed);
    bool isRouteBypassed (const juce::String& source, const juce::String& destination) const noexcept;

    bool setSourceBypassed (const juce::String& source, bool bypassed);
    bool isSourceBypassed (const juce::String& source) const noexcept;
    bool isSourceBypassed (int source) const noexcept;

    // Bypasses exactly the sources named (ids trimmed; empty or unknown ids ignored).
    bool setBypassedSources (const juce::StringArray& sources);
    juce::StringArray getBypassedSources() const;

    std::vector<int> getRouteDestinations (int source) const;
    int countRoutesFromSource (int source) const noexcept;
    int countRoutesFromSource (const juce::String& source) const noexcept;

    // newOrder[i] is the old slot now at position i.
    void moveFxSlotRoutes (const std::array<int, numFxSlots>& newOrder);

    bool isSourceBipolar (int source) const noexcept;

    float getSourceValue (const juce::String& source) const noexcept;
    float getModulatedValue (const juce::String& destination) const noexcept;
    float getDisplayValue (int destination) const noexcept;
    // The peak stored since the last take, or the current value when none is pending.
    float takeDisplayValue (int destination) noexcept;

    //==============================================================================
    // Revisions. matrixRevision: cells, bypasses, polarity switches, stored patterns.
    // stateRevision: every non-parameter edit of the sound. displayRevision: display-only
    // changes (hover previews) that must not make the audio thread recompile.
    std::uint64_t getMatrixRevision() const noexcept
    {
        return matrixRevision.load (std::memory_order_acquire);
    }
    std::uint64_t getStateRevision() const noexcept { return stateRevision.load (std::memory_order_acquire); }
    std::uint64_t getDisplayRevision() const noexcept
    {
        return displayRevision.load (std::memory_order_acquire);
    }

    void bumpMatrixRevision() noexcept { matrixRevision.fetch_add (1, std::memory_order_acq_rel); }

    // The cell whose edit moved matrixRevision to this revision, or -1 when that revision was
    // another kind of change, is no longer remembered, or is still being recorded. The route
    // compiler recompiles only these cells when every revision since its last compile names one.
    int cellChangedAt (std::uint64_t revision) const noexcept;
    static constexpr int cellLogLength = 64;
    void bumpStateRevision() noexcept { stateRevision.fetch_add (1, std::memory_order_acq_rel); }
    void bumpDisplayRevision() noexcept { displayRevision.fetch_add (1, std::memory_order_acq_rel); }

    // True for the parameter ids whose change must bump matrixRevision.
    static bool isPolaritySwitchId (const juce::String& parameterId) noexcept;

    //==============================================================================
    // Raw access for the route compiler and the state document. A cell index is
    // destination + source * numModDestinations.
    static constexpr int cellIndex (int source, int destination) noexcept
    {
        return destination + source * numModDestinations;
    }
    ModMatrixCell& cell (int source, int destination) noexcept
    {
        return cells[(size_t) cellIndex (source, destination)];
    }
    const ModMatrixCell& cell (int source, int destination) const noexcept
    {
        return cells[(size_t) cellIndex (source, destination)];
    }
    ModMatrixCell* cellData() noexcept { return cells.get(); }
    const ModMatrixCell* cellData() const noexcept { return cells.get(); }

    std::uint8_t sourceBypassByte (int source) const noexcept
    {
        return sourceBypass[(size_t) source].load (std::memory_order_relaxed);
    }

    // Values the audio thread publishes.
    float sourceValue (int source) const noexcept
    {
        return sourceValues[(size_t) source].load (std::memory_order_relaxed);
    }
    void publishSourceValue (int source, float v) noexcept
    {
        sourceValues[(size_t) source].store (v, std::memory_order_relaxed);
    }

    std::atomic<float>* modulationOffsets() noexcept { return offsets.data(); }
    const std::atomic<float>* modulationOffsets() const noexcept { return offsets.data(); }
    float modulationOffset (int destination) const noexcept
    {
        return offsets[(size_t) destination].load (std::memory_order_relaxed);
    }

    std::atomic<float>* voiceDisplayModulation() noexcept { return voiceDisplay.data(); }

    // Audio thread, while the editor is open: keeps the value of largest magnitude since the
    // editor's last take.
    void offerDisplayPeak (int destination, float value) noexcept;

private:
    int sourceOf (const juce::String& id) const noexcept;
    int destinationOf (const juce::String& id) const noexcept;
    void changed (bool notifyHost, int cellIndex = -1);

    std::unique_ptr<ModMatrixCell[]> cells;
    std::array<std::atomic<std::uint8_t>, numModSources> sourceBypass {};
    std::array<std::atomic<float>, numModSources> sourceValues {};
    std::array<std::atomic<float>, numModDestinations> offsets {};
    std::array<std::atomic<float>, numModDestinations> voiceDisplay {};
    std::array<std::atomic<float>, numModDestinations> displayPeaks {};

    std::atomic<std::uint64_t> matrixRevision { 0 };
    std::atomic<std::uint64_t> stateRevision { 0 };
    std::atomic<std::uint64_t> displayRevision { 0 };
    // Entry revision % cellLogLength: the revision in the high bits, the cell index in the low ones.
    std::array<std::atomic<std::uint64_t>, cellLogLength> cellLog {};

    PolaritySwitches polarity;

    JUCE_DECLARE_NON_COPYABLE (ModulationMatrix)
};
} // namespace vantorel
