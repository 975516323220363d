#pragma once

#include "engine/voice/NoteFxBank.h"

// The per-note slots of a group's voices side by side: a DRIFT, STRING or PUNCH slot of each voice is one
// lane of a vector register, so the sample-after-sample recurrences of eight voices cost about one. A lane
// takes its own coefficients and state and the block runner's operations in the same order, so
// every voice gets the bits its runner gives it alone.

namespace vantorel
{
// One voice's slot over a block, in place, as its runner would run it.
struct NoteFxLaneJob
{
    const NoteFxCoefficients* k = nullptr;
    NoteFxState* st = nullptr;
    float* left = nullptr;
    float* right = nullptr;
};

// DRIFT on up to eight jobs of numSamples each, side by side; every state has a line. Without
// AVX2 (or lines too far apart for one register of offsets) each job runs its runner.
void runDriftLanes (const NoteFxLaneJob* jobs, int count, int numSamples) noexcept;

// STRING the same way, on jobs whose states have lines and loops longer than the runner's chunk
// (stringRunsInLanes): its reads of a stretch go before the stretch's writes.
bool stringRunsInLanes (const NoteFxCoefficients& k, const NoteFxState& st) noexcept;
void runStringLanes (const NoteFxLaneJob* jobs, int count, int numSamples) noexcept;

// PUNCH the same way, on any jobs.
void runPunchLanes (const NoteFxLaneJob* jobs, int count, int numSamples) noexcept;

// A group's voice banks over one stretch, queued as the voices reach their slots and run
// together: each entry of every bank in turn, the DRIFT, STRING and PUNCH entries that can in lanes, the
// rest by their runners. A bank's entries keep their list order.
class NoteFxLaneQueue
{
public:
    static constexpr int maxBanks = 8;

    // The bank's block on left and right (numSamples each), as NoteFxBank::process runs it.
    void add (NoteFxBank& bank, float* left, float* right, int numSamples) noexcept;

    // Runs and forgets every queued bank.
    void run() noexcept;

private:
    struct Item
    {
        NoteFxBank* bank;
        float* left;
        float* right;
        int numSamples;
    };

    Item items[maxBanks];
    int itemCount = 0;
};
} // namespace vantorel
