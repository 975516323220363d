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
        NoteFxLaneJob jobs[maxBanks];
        int count = 0, length = 0;
        for (int i = 0; i < itemCount; ++i)
        {
            const auto& item = items[i];
            auto& bank = *item.bank;
            if (e >= bank.entryCount())
                continue;
            const auto& k = bank.entryCoefficients (e);
            auto& st = bank.entryState (e);
            if (k.type == fxDrift && st.hasLine() && (count == 0 || item.numSamples == length))
            {
                jobs[count++] = {&k, &st, item.left, item.right};
                length = item.numSamples;
            }
            else
                bank.runEntry (e, item.left, item.right, item.numSamples);
        }
        if (count > 0)
            runDriftLanes (jobs, count, length);
    }
    itemCount = 0;
}
} // namespace vantorel
