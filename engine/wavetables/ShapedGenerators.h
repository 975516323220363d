#pragma once

// Constant tables of the shaped generators (banks 27..68): the organ harmonics and
// registrations and the vowel formants. The renderer is declared in BankFrames.h.

namespace vantorel
{
extern const int drawbarHarmonics[9];
extern const int stopHarmonics[10];
extern const int organStopPresets[7][10]; // levels 0..8, one per entry of stopHarmonics
extern const double vowelFormants[5][3];  // Hz, played relative to a 110 Hz fundamental
} // namespace vantorel
