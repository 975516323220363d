#pragma once

#include "engine/core/ModDestinations.h"
#include "engine/core/VoiceEngineInputs.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The modulation matrix's source and destination id tables. A source's position in
// modSourceIds and a destination's position in modDestinationIds() are their indices in
// cells, compiled routes and published values; the ids are what patches store.

namespace vantorel
{
constexpr int numModSources = 52;

// Sources in matrix order.
extern const char* const (&modSourceIds)[numModSources];

struct ModSourceInfo
{
    const char* id;
    const char* tag; // two capitals
    const char* longName;
    std::int32_t kind;  // 0 modulators and envelopes, 2 external audio, 3 note engine,
                        // 4 performance and controllers, 5 key trackers
    std::uint8_t shown; // 1: offered as a draggable chip in the drawer's strip
};

// Sources in display order (the order the editor lists them).
extern const ModSourceInfo (&modSourceInfo)[numModSources];

// The 1367 destination ids in matrix order. Built on first use (thread-safe); the table and
// its strings live until process exit.
const char* const* modDestinationIds();

// 1 for the sources that are bipolar unless a polarity switch says otherwise.
extern const std::uint8_t (&sourceBipolarDefaults)[numModSources];

// Sources the engine reads by number (positions in modSourceIds; ModIdsTest checks each
// against its id). Mod envelopes 5-8 and then the per-voice envelopes run from
// srcModEnvelope[4] to srcSubEnvelope.
constexpr int srcModEnvelope[8] = { 0, 1, 2, 3, 33, 34, 35, 36 };
constexpr int srcLfo1 = 4;
constexpr int srcArp = 10, srcVelocity = 11, srcAftertouch = 12, srcModwheel = 13, srcExpression = 14;
constexpr int srcMacro1 = 15, srcSequencer = 23, srcExternal = 24, srcCc1 = 25, srcTrack1 = 29;
constexpr int srcSubEnvelope = 46, srcVoiceRandom = 47, srcLane1 = 48;
// The six LFOs run globally or per voice; one count serves both.
constexpr int numSourceLfos = numVoiceLfos, numSourceMacros = 8, numSourceTrackers = 4;

struct SelfModPair
{
    std::int32_t destination;
    std::int32_t source;
};

// Routes a source may not make to its own controls; every destination occurs at most once.
// Derived from the named destinations: per LFO its six settings, per macro its value, mod
// envelopes 1-4 their four stages, key trackers their levels.
constexpr int numSelfModPairs = numSourceLfos * 6 + numSourceMacros + 4 * 4 + numSourceTrackers;
extern const SelfModPair (&selfModPairs)[numSelfModPairs];

// Linear search of modSourceIds; -1 when absent.
int modSourceIndex (const juce::String& id);

// Hashed lookup: the source map when table is modSourceIds, the destination map for any other
// table. Each map is built once on first use (thread-safe); -1 when absent.
int findModIdIndex (const juce::String& id, const char* const* table);

int modDestinationIndex (const juce::String& id);

// The chip colour of source index 0..51: a golden-ratio walk over the hue wheel, so that
// neighbouring sources differ. The saturation and brightness are the theme's; an index outside
// the sources gives a transparent colour, for which callers substitute their accent.
juce::Colour sourceColour (int index, float saturation = 0.55f, float brightness = 0.98f);
} // namespace vantorel
