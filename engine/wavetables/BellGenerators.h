#pragma once

#include "engine/wavetables/WavetableSignal.h"

#include <vector>

// Struck bells, inharmonic spectra and transitions between classic spectra: banks 17..26.
// The renderer itself is declared with the other family renderers in BankFrames.h.

namespace vantorel
{
// Shares a frequency that lies between two harmonics between those two, by distance; adds
// nothing below the fundamental or for a level of 0 or less.
void addInharmonicPartial (std::vector<Partial>& partials, double frequency, double amplitude);

// The partials of the inharmonic kinds 3 ("bell-shift"), 4 ("fib-bell") and 5 ("octave-stretch").
std::vector<Partial> inharmonicBellPartials (int kind, double position);

constexpr bool isInharmonicBellKind (int kind) noexcept
{
    return kind >= 3 && kind <= 5;
}
} // namespace vantorel
