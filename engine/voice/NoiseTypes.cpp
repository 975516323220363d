/*
 * Defines the constant table that turns a noise type's number into its name.
 */
#include "engine/voice/NoiseTypes.h"

namespace vantorel
{
// Extra names would not compile, but too few would leave null pointers at the end. Counting starts
// at 0, so Geiger is 27.
const char* const noiseTypeNames[numNoiseTypes] = {
    "White",         "Pink",         "Brown",          "Blue",        "Violet",        "Grey",
    "Hi-Hat Closed", "Hi-Hat Open",  "Hi-Hat Pedal",   "Snare Fizz",  "Snare Wire",    "Cymbal Wash",
    "Ride Bell",     "Shaker",       "Tambourine",     "Brush Sweep", "Vinyl Crackle", "Tape Hiss",
    "Room Tone",     "Rain Close",   "Rain Far",       "Wind Low",    "Static AM",     "Dust Sparse",
    "Dust Dense",    "Crackle Fine", "Crackle Coarse", "Geiger",      "Popcorn",       "Sub Boom",
    "Sub Drop",      "Floor Tom",    "Gong Low",       "Cave Rumble", "Bass Drone",
};
} // namespace vantorel
