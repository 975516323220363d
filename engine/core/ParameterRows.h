#pragma once

#include "engine/core/EngineState.h"

#include <array>
#include <cstddef>

// The row shapes of the parameter tables. A row names a parameter (by its id, or by the suffix
// after its owner's name), the binding field the processor fills with it and, for a modulation
// destination, the destination's number per instance. The processor's binding walks the rows;
// the destination id list and the voice's destination lookup are derived from the same rows.

namespace vantorel
{
constexpr int noDestination = -1;

template <std::size_t count>
constexpr std::array<int, count> noDestinations() noexcept
{
    std::array<int, count> numbers {};
    for (auto& n : numbers)
        n = noDestination;
    return numbers;
}

// `count` consecutive destinations from `first`, `step` apart.
template <std::size_t count>
constexpr std::array<int, count> destinationRun (int first, int step = 1) noexcept
{
    std::array<int, count> numbers {};
    for (std::size_t i = 0; i < count; ++i)
        numbers[i] = first + (int) i * step;
    return numbers;
}

// A parameter of one instance.
template <typename Owner>
struct SingleParameterRow
{
    const char* id;
    ParamPtr Owner::*binding; // null: only a destination (no parameter of its own)
    int destination = noDestination;
    const char* destinationId = nullptr; // null: the parameter's id
};

// A parameter of each member of a numbered or named family ("lane1" .. "lane4", "osc1", "noise"
// ..): its id is the member's name followed by the suffix; `Member` is the family's per-member
// record.
template <typename Member, std::size_t count>
struct MemberParameterRow
{
    const char* suffix;
    ParamPtr Member::*binding;
    bool listened = false; // the processor listens to it
    std::array<int, count> destinations = noDestinations<count>();
};

// The same for a family whose members' bindings sit in one array per parameter.
template <typename Owner, std::size_t count>
struct ArrayParameterRow
{
    const char* suffix;
    ParamPtr (Owner::*binding)[count];
    bool listened = false;
    std::array<int, count> destinations = noDestinations<count>();
};

constexpr bool sameText (const char* a, const char* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return a == b;
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The destination number of the row with id `id`, or of member `member` of the row with suffix
// `suffix`; noDestination when no row has that name. Used at compile time to name destination
// numbers from the tables.
template <typename Owner, size_t n>
constexpr int destinationOf (const SingleParameterRow<Owner> (&rows)[n], const char* id) noexcept
{
    for (const auto& row : rows)
        if (sameText (row.id, id))
            return row.destination;
    return noDestination;
}

template <typename Row, size_t n>
constexpr int memberDestinationOf (const Row (&rows)[n], const char* suffix, int member) noexcept
{
    for (const auto& row : rows)
        if (sameText (row.suffix, suffix))
            return row.destinations[(size_t) member];
    return noDestination;
}
} // namespace vantorel
