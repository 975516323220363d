#pragma once

#include <cstdint>
#include <vector>

// Banks 69..72: fixed harmonic sets whose levels follow a loudness curve along the bank while
// every partial drifts in level and phase at its own random rate. Frames come back
// unnormalised; the bank is normalised as a whole so the loudness curve survives.

namespace vantorel
{
struct PartialSeriesSpec
{
    std::vector<int> harmonics; // ascending
    double tilt = 1.0;          // level divided by m^tilt
    double brightness = 0.5;    // loudness curve raised to m^brightness
    double wobble = 0.4;        // depth of the slow level and phase movement
    double dispersion = 1.0;    // phase offset growing with m^2
    std::int32_t levelCurve = 2;
    std::int32_t seed = 1;
};

PartialSeriesSpec partialSeries (int kind);
double partialSeriesLevel (int levelCurve, double t) noexcept;
double raiseFloor (double v, double floor) noexcept;
std::vector<int> harmonicRange (int last, int step);
} // namespace vantorel
