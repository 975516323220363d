#pragma once

#include "engine/core/FxCatalogue.h"

#include <cstdint>

namespace vantorel
{
enum FxLane : int
{
    fxLaneSeries = 0,
    fxLaneBusA = 1,
    fxLaneBusB = 2
};

// The per-block reading of the six slots: type, lane ("Series", "A", "B") and per-note switch.
// In the rack's reading a slot that runs per note inside the voices has type 0.
struct FxSlotConfig
{
    int type[numFxSlots] {};
    int lane[numFxSlots] {};
    std::uint8_t perNote[numFxSlots] {};
};
} // namespace vantorel
