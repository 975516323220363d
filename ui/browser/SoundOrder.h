#pragma once

#include "state/PatchEntry.h"

#include <vector>

namespace vantorel
{
// The sound list's order: by name, category, author (each ignoring letter case) or rating,
// ties broken by name in the same direction.
struct SoundOrder
{
    const std::vector<PatchEntry>* sounds = nullptr;
    int column = 0;
    bool ascending = true;

    bool operator() (int a, int b) const;
};
} // namespace vantorel
