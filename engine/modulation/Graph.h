#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

// The patch's editable signal graph: routes between the fifteen modules (seven sources, three
// filters, the serial chain, two effect buses, the master filter and the output), saved as the
// "patchGraph" text property. Message thread only; the audio thread reads the compiled
// RoutePlan instead.

namespace vantorel
{
constexpr int numGraphModules = 15;
constexpr int numGraphSources = 7;
constexpr int maxGraphRoutes = 96;
constexpr float defaultGraphAmount = 0.34f;

enum GraphModule : int
{
    moduleOsc1 = 0,
    moduleOsc2,
    moduleOsc3,
    moduleNoise1,
    moduleNoise2,
    moduleNoise3,
    moduleSub,
    moduleFilter1,
    moduleFilter2,
    moduleFilter3,
    moduleFxSerial,
    moduleFxBusA,
    moduleFxBusB,
    moduleMasterFilter,
    moduleOut
};

struct GraphNodeKey
{
    const char* key;
    const char* displayName;
    const char* onSwitch; // null for modules that cannot be switched off
};

extern const GraphNodeKey graphNodeKeys[numGraphModules];

// The state property that holds the graph text.
extern const juce::Identifier patchGraphId;

class Graph
{
public:
    struct Route
    {
        std::int32_t from = 0;
        std::int32_t to = 0;
        float amount = defaultGraphAmount;
    };

    struct LegacyRoute
    {
        int from;
        int to;
        juce::String id;
    };

    const std::vector<Route>& getRoutes() const noexcept { return routes; }
    void clear() noexcept { routes.clear(); }

    // False when either module is out of range, from == to, the graph is full or the pair
    // exists; otherwise appends with the amount unchanged.
    bool add (int from, int to, float amount);
    void remove (int routeIndex);
    void setAmount (int routeIndex, float amount);
    int findRoute (int from, int to) const noexcept;

    bool isModuleOff (int module) const noexcept;
    void setModuleOff (int module, bool isOff) noexcept;

    // A module counts as reached from itself.
    bool reaches (int from, int target) const;
    // fed: reached from a source that is on; heard: reaches "out".
    void liveModules (bool fed[numGraphModules], bool heard[numGraphModules]) const;

    // Re-reads the ten on switches; true when any flag changed.
    bool refreshModuleStates (const juce::AudioProcessorValueTreeState& parameters);

    // Replaces the routes with those of the text. Amounts are clamped to 0..1, a non-finite
    // amount reads as the default. Each refused entry adds one line to problems.
    void parse (const juce::String& text, juce::StringArray* problems);
    // parse() of the "patchGraph" property, then refreshModuleStates().
    bool readFromState (const juce::AudioProcessorValueTreeState& parameters, juce::StringArray* problems);

    juce::String toString() const;

    // The graph an older patch implies through its per-source routing parameters.
    void buildFromLegacyParams (const juce::AudioProcessorValueTreeState& parameters);

    static int nodeIndex (const juce::String& key) noexcept;
    static juce::String nodeKey (int module);
    static juce::String nodeDisplayName (int module);
    static juce::String moduleEnableParam (int module);
    static juce::String legacyParamId (int from, int to);
    static const std::vector<LegacyRoute>& legacyRouteTable();
    static void addProblem (juce::StringArray* problems, const juce::String& piece,
                            const juce::String& reason);

private:
    std::vector<Route> routes;
    std::uint8_t off[numGraphModules] {};
};
} // namespace vantorel
