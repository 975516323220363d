#pragma once

#include "engine/core/EngineState.h"
#include "engine/core/ModDestinations.h"
#include "engine/core/SameBits.h"
#include "engine/voice/VoiceStretch.h"

#include <cstdint>

// The per-destination parameter values of one processor, shared by its voices. Each voice
// render call, or each pass of the synthesiser over its voices, starts a new generation; the
// first read of a destination in a generation loads the parameter's atomic value and later
// reads in the same generation reuse it. Audio thread only:
// voices render one after another, so no synchronisation is needed.

namespace vantorel
{
class ParameterValueCache
{
public:
    static constexpr int numDestinations = numModDestinations;

    ParameterValueCache() noexcept;

    // A fresh generation (never 0). After 2^32 calls the stamps are cleared so a stale stamp
    // can never match again.
    std::uint32_t beginGeneration() noexcept
    {
        if (++generation == 0)
        {
            clearStamps();
            generation = 1;
        }
        return generation;
    }

    std::uint32_t currentGeneration() const noexcept { return generation; }

    // A pass over the voices (beginPass .. endPass) gives all their render calls one generation,
    // so the voices of a pass read each parameter once between them; outside a pass every call
    // begins its own.
    void beginPass() noexcept { passGeneration = beginGeneration(); }
    void endPass() noexcept { passGeneration = 0; }
    std::uint32_t generationForCall() noexcept { return passGeneration != 0 ? passGeneration : beginGeneration(); }

    // The parameter behind source (or fallback when it is null), read once per generation and
    // destination. A destination outside the table reads straight through.
    float read (int destination, ParamPtr source, float fallback, std::uint32_t readerGeneration) noexcept
    {
        if (destination < 0 || destination >= numDestinations)
            return paramOr (source, fallback);

        if (stamps[destination] != readerGeneration || sources[destination] != source)
        {
            values[destination] = paramOr (source, fallback);
            sources[destination] = source;
            stamps[destination] = readerGeneration;
        }
        return values[destination];
    }

    // A destination that only global routes move reads the same offsets in every voice of a
    // generation: its clamped values over one stretch, from one base value, are kept here for
    // the voices after the first. Direct-mapped by destination.
    struct GlobalRow
    {
        std::uint32_t generation = 0;
        int destination = -1, start = 0, length = 0;
        float base = 0.0f;
        float values[maxVoiceStretch]{};

        bool holds (std::uint32_t g, int d, int first, int count, float b) const noexcept
        {
            return g != 0 && generation == g && destination == d && start == first && length == count &&
                   sameBits (base, b);
        }
    };
    GlobalRow& globalRow (int destination) noexcept
    {
        return globalRows[(unsigned)destination % (unsigned)numGlobalRows];
    }

private:
    static constexpr int numGlobalRows = 4;

    void clearStamps() noexcept;

    float values[numDestinations + 1]{};
    ParamPtr sources[numDestinations]{};
    std::uint32_t stamps[numDestinations]{};
    std::uint32_t generation = 0;
    std::uint32_t passGeneration = 0; // the pass's generation, or 0 outside a pass
    GlobalRow globalRows[numGlobalRows];
};

// One pass over a processor's voices (nothing without a cache).
class ParameterPass
{
public:
    explicit ParameterPass (ParameterValueCache* c) noexcept : cache (c)
    {
        if (cache != nullptr)
            cache->beginPass();
    }
    ~ParameterPass()
    {
        if (cache != nullptr)
            cache->endPass();
    }
    ParameterPass (const ParameterPass&) = delete;
    ParameterPass& operator= (const ParameterPass&) = delete;

private:
    ParameterValueCache* cache;
};
} // namespace vantorel
