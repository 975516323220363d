/*
 * Checks that snapStateToZero clears tiny values of either sign in a block of four and leaves
 * larger ones exactly as they were.
 */
#include "engine/voice/StateSnap.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantorel
{
namespace
{
TEST (StateSnap, ValuesBelowTheThresholdBecomeZero)
{
    struct Case
    {
        float in, out;
    };

    // The threshold is bracketed for both signs: 9.0e-16 must become zero, 2.0e-15 must survive
    // unchanged.
    const Case cases[] = {
        { 9.0e-16f, 0.0f },
        { -9.0e-16f, 0.0f },
        { std::numeric_limits<float>::denorm_min(), 0.0f },
        { -0.0f, 0.0f },
        { 2.0e-15f, 2.0e-15f },
        { -2.0e-15f, -2.0e-15f },
        { 0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        // Each value in every position of the four-value block.
        for (int position = 0; position < 4; ++position)
        {
            // Refilled for each position because the call works in place; the 0.25 neighbours must
            // survive a snapped value beside them.
            float state[4] = { 0.25f, 0.25f, 0.25f, 0.25f };
            state[position] = c.in;
            snapStateToZero (state);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (state[k], k == position ? c.out : 0.25f) << c.in << " at " << position;
        }
    }
}
} // namespace
} // namespace vantorel
