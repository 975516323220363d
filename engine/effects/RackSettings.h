#pragma once

#include "engine/effects/RackSlotSettings.h"

namespace vantorel
{
// The effect rack's per-block settings: the bus header, then the six slot blocks.
struct RackSettings
{
    float sendA = 0.0f;     // "fx-send" when the serial lane is routed into bus A
    float sendB = 0.0f;     // the same for bus B
    float feedback = 0.0f;  // "fx-feedback", scales the DELAY feedback
    float duck = 0.0f;      // "fx-duck"
    bool chainAB = false;   // lane A continues into lane B
    float laneALevel = 1.0f; // how much of lane A's rack processing is chained into lane B
    RackSlotSettings slots[numFxSlots];
};
} // namespace vantorel
