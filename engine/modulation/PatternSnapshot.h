#pragma once

#include "engine/modulation/Pattern.h"

#include <cstdint>
#include <type_traits>

namespace vantorel
{
// A pattern in fixed storage: the sequence store's block and the audio thread's playing copy
// share this layout, so the hand-off between them is one memory copy with no allocation.
// Only the first noteCount notes and laneCount[l] points of lane l are meaningful.
struct PatternSnapshot
{
    PatternNote notes[maxPatternNotes];
    std::int32_t noteCount = 0;
    LanePoint lanes[numPatternLanes][maxLanePoints];
    std::int32_t laneCount[numPatternLanes] = {};

    // Allocates; for the message thread and for tests.
    Pattern toPattern() const;
};

static_assert (std::is_trivially_copyable_v<PatternSnapshot>, "the hand-off copies the block with memcpy");
} // namespace vantorel
