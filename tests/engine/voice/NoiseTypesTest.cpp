/*
 * Pins the table of noise type names to a fixed order, so inserting, moving or renaming an entry
 * fails here until the expected list matches.
 */
#include "engine/voice/NoiseTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantorel
{
TEST (NoiseTypes, NamesInTypeOrder)
{
    const char* const expected[] = {
        "White",         "Pink",         "Brown",          "Blue",        "Violet",        "Grey",
        "Hi-Hat Closed", "Hi-Hat Open",  "Hi-Hat Pedal",   "Snare Fizz",  "Snare Wire",    "Cymbal Wash",
        "Ride Bell",     "Shaker",       "Tambourine",     "Brush Sweep", "Vinyl Crackle", "Tape Hiss",
        "Room Tone",     "Rain Close",   "Rain Far",       "Wind Low",    "Static AM",     "Dust Sparse",
        "Dust Dense",    "Crackle Fine", "Crackle Coarse", "Geiger",      "Popcorn",       "Sub Boom",
        "Sub Drop",      "Floor Tom",    "Gong Low",       "Cave Rumble", "Bass Drone",
    };
    // Stops before the loop, which could otherwise index past the end of the shorter array.
    ASSERT_EQ (std::size (expected), (size_t)numNoiseTypes);

    std::set<std::string> distinct;
    for (int i = 0; i < numNoiseTypes; ++i)
    {
        EXPECT_STREQ (noiseTypeNames[i], expected[i]) << i;
        distinct.insert (noiseTypeNames[i]);
    }
    // A repeated name collapses in the set, so 35 types need 35 distinct names.
    EXPECT_EQ (distinct.size(), (size_t)numNoiseTypes);
}
} // namespace vantorel
