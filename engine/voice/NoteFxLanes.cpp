/*
 * Collects up to eight banks' blocks and runs them together, one entry index at a time. At each
 * index run() sorts the banks' entries into three job lists by type, runs what fits no list at
 * once through its bank, and then runs the lists. The audio is processed in place, so the queued
 * buffers must stay valid until run().
 */
#include "engine/voice/NoteFxLanes.h"

#include <algorithm>

namespace vantorel
{
void NoteFxLaneQueue::add (NoteFxBank& bank, float* left, float* right, int numSamples) noexcept
{
    if (itemCount == maxBanks)
        run();
    items[itemCount++] = {&bank, left, right, numSamples};
}

void NoteFxLaneQueue::run() noexcept
{
    int most = 0;
    for (int i = 0; i < itemCount; ++i)
        most = std::max (most, items[i].bank->entryCount());
    for (int e = 0; e < most; ++e)
    {
        NoteFxLaneJob drift[maxBanks], strings[maxBanks], punch[maxBanks];
        // The first item sets the lanes' block length: lengths 64, 64 and 32 leave the third bank
        // to its own runner.
        int drifts = 0, stringCount = 0, punches = 0, length = items[0].numSamples;
        for (int i = 0; i < itemCount; ++i)
        {
            const auto& item = items[i];
            auto& bank = *item.bank;
            if (e >= bank.entryCount())
                continue;
            const auto& k = bank.entryCoefficients (e);
            auto& st = bank.entryState (e);
            const NoteFxLaneJob job{&k, &st, item.left, item.right};
            if (item.numSamples != length)
                bank.runEntry (e, item.left, item.right, item.numSamples);
            else if (k.type == fxDrift && st.hasLine())
                drift[drifts++] = job;
            else if (k.type == fxString && stringRunsInLanes (k, st))
                strings[stringCount++] = job;
            else if (k.type == fxPunch)
                punch[punches++] = job;
            else
                bank.runEntry (e, item.left, item.right, item.numSamples);
        }
        // The lists must finish before the next e, whose entries read what these wrote.
        if (drifts > 0)
            runDriftLanes (drift, drifts, length);
        if (stringCount > 0)
            runStringLanes (strings, stringCount, length);
        if (punches > 0)
            runPunchLanes (punch, punches, length);
    }
    itemCount = 0;
}
} // namespace vantorel
