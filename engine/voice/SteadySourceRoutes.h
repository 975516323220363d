#pragma once

#include "engine/core/VoicePaths.h"

#include <cstdint>

// Steady sources of a stretch from their rendered samples straight into the routing sums, in
// one pass eight samples at a time: the pre-filter (a one-pole low-pass blended in by its mix),
// the pan gains, the source's mix gains, its peak and every send. Per sample it does the
// arithmetic of the separate stages in their order (pre-filter and pan, then gain, then each
// sum in turn), so the sums, the peaks and the filter states come out the same to the bit; the
// stretches of the sources themselves are only read.

namespace vantorel
{
struct SteadyRouteSource
{
    const float* in[2] = {nullptr, nullptr}; // left, right
    bool alike = false; // their writer made them the same bits over the stretch: not compared
    bool filtered = false;                   // the pre-filter runs (its mix is above 0)
    float coefficient = 0.0f, mix = 0.0f;
    float state[2]{}; // the pre-filter's, updated
    float pan[2]{};   // pan gains
    float gain[2]{};  // mix gains
    float peak = 0.0f; // max (peak, |gained sample|), updated
};

constexpr int maxSteadyRouteSources = 3;

// A sum gets source j's gained sample x scale[j], repeats[j] times (0: not at all), the sources
// in their order. A plain record (SteadyRouteSum{} clears it): the router fills only the ones
// it uses.
struct SteadyRouteSum
{
    float* out[2];
    bool zero; // known to hold zeros: not read
    float scale[maxSteadyRouteSources];
    int repeats[maxSteadyRouteSources];
};

// Whether this processor has the one-pass routing (AVX2). Where it has, a voice takes it when
// its paths ask for it (VoicePaths::steadyRoutes and wideReads); it gives the samples of the
// stage-by-stage routing.
bool steadySourceRoutesAvailable() noexcept;

// At most maxSteadyRouteSources sources; lengths up to a voice stretch. Only where
// steadySourceRoutesAvailable(). counts (optional) gets the source-stretches routed and the
// jobs whose channels were alike.
void routeSteadySources (SteadyRouteSource* sources, int sourceCount, const SteadyRouteSum* sums, int sumCount,
                         int length, VoicePathCounts* counts = nullptr) noexcept;

// One voice's routing of a stretch, handed over so that the voices of a group route together.
constexpr int maxSteadyRouteSums = 8;
struct SteadyRouteJob
{
    bool pending = false; // filled and not yet routed
    int sourceCount = 0, sumCount = 0;
    SteadyRouteSource sources[maxSteadyRouteSources];
    SteadyRouteSum sums[maxSteadyRouteSums];
    int oscillator[maxSteadyRouteSources]{}; // the voice's, for its write-back
};

// Jobs whose source j's left and right inputs are rows j and maxSteadyRouteSources + j of
// maxVoiceStretch floats from source 0's left (as a voice's work area holds its oscillators) are
// read from one pointer each when they run side by side; any other inputs work as well.

// Every pending job routed as routeSteadySources routes it, and no longer pending; any count
// of jobs. Jobs of the same shape (every source pre-filtered; one sum fed once by each source,
// each source once into a sum of its own, or other sums) run side by side, two to four in one
// pass (two to eight when their channels are alike and their sums are not the others), so
// their pre-filters' recursions overlap; the others one by one. Jobs whose every source has
// the same bits in both channels (inputs over the stretch and pre-filter states) run one
// pre-filter per source (with one sum fed once by each source: side by side or alone; other
// sums: side by side); with the same pan and mix gains in both channels too and that one sum
// or sums of their own, one gained row per source.
// sideBySide false runs each job alone, the reference for tests and benchmarks. counts
// (optional) also gets the jobs that ran side by side, those (side by side or alone) that ran
// one pre-filter per source, their channels being alike, and of these the ones whose sources
// also have the same pan and mix gains in both channels (one gained row per source).
void routeSteadySourcesTogether (SteadyRouteJob* const* jobs, int count, int length, bool sideBySide = true,
                                 VoicePathCounts* counts = nullptr) noexcept;
} // namespace vantorel
