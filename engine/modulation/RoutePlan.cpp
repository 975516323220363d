#include "engine/modulation/RoutePlan.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
RoutePlan::RoutePlan() noexcept
{
    for (int m = 0; m < numGraphModules; ++m)
        order[m] = m;
    orderCount = numGraphModules;
}

bool RoutePlan::hasRoute (int from, int to) const noexcept
{
    for (int i = 0; i < routeCount; ++i)
        if (routes[i].from == from && routes[i].to == to)
            return true;
    return false;
}

void RoutePlanStore::compile (const Graph& graph, RoutePlan& plan) noexcept
{
    const auto& routes = graph.getRoutes();
    const int n = std::min ((int) routes.size(), maxGraphRoutes);
    for (int i = 0; i < n; ++i)
    {
        const auto& r = routes[(size_t) i];
        auto& out = plan.routes[i];
        out.from = r.from;
        out.to = r.to;
        // The plan feeds feedback loops: keep every gain finite and at most unity.
        out.amount = std::isfinite (r.amount) ? std::clamp (r.amount, 0.0f, 1.0f) : defaultGraphAmount;
        out.backEdge = r.from >= r.to ? 1 : 0;
        out.feedback = graph.reaches (r.to, r.from) ? 1 : 0;
    }
    plan.routeCount = n;

    // Every route that is not a back edge runs from a lower to a higher module, so the index
    // order is a valid evaluation order for every graph.
    for (int m = 0; m < numGraphModules; ++m)
        plan.order[m] = m;
    plan.orderCount = numGraphModules;
    ++plan.revision;
}

void RoutePlanStore::commitGraph (const Graph& graph)
{
    const std::lock_guard<std::mutex> guard (commitLock);

    int offered = pending.load (std::memory_order_acquire);
    int target;
    if (offered >= 0 && pending.compare_exchange_strong (offered, -1, std::memory_order_acq_rel))
        target = offered; // withdrawn before the audio thread saw it; it still uses the other plan
    else
        target = 1 - committed; // the audio thread has taken (or only ever will take) the committed plan

    compile (graph, plans[target]);
    committed = target;
    pending.store (target, std::memory_order_release);
}

const RoutePlan& RoutePlanStore::latchForBlock() noexcept
{
    if (pending.load (std::memory_order_relaxed) >= 0)
    {
        const int offered = pending.exchange (-1, std::memory_order_acq_rel);
        if (offered >= 0)
            current = offered;
    }
    latched.store (current, std::memory_order_relaxed);
    return plans[current];
}

const RoutePlan& RoutePlanStore::committedPlan() const noexcept
{
    return plans[committed];
}
} // namespace vantorel
