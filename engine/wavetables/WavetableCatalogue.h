#pragma once

// The 73 built-in wavetables in bank order. The index is what the oscillator wave choices
// select and the id is what a saved state records, so the order is part of the patch format.

namespace vantorel
{
constexpr int numWavetables = 73;

struct WavetableCatalogueEntry
{
    const char* id;
    const char* displayName;
    int frameCount;
};

extern const WavetableCatalogueEntry wavetableCatalogue[numWavetables];

// First bank index of each generator family; a bank's row in its family is its index minus
// the family's first index.
constexpr int firstBasicBank = 0;
constexpr int firstBellBank = 17;
constexpr int firstShapedBank = 27;
constexpr int firstPartialSeriesBank = 69;
} // namespace vantorel
