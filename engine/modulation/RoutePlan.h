#pragma once

#include "engine/modulation/Graph.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The compiled signal graph the voices render along, and the pair of plans it is compiled
// into. The message thread fills a plan the audio thread is not reading and offers it; the
// audio thread takes the newest offer at the start of a block and keeps that plan for the
// whole block. Neither side ever waits for the other.

namespace vantorel
{
struct RoutePlan
{
    struct Route
    {
        std::int32_t from = 0;
        std::int32_t to = 0;
        float amount = 0.0f;
        std::uint8_t backEdge = 0; // to is not above from: the route runs against the module order
        std::uint8_t feedback = 0; // the route closes a cycle
    };

    Route routes[maxGraphRoutes] {};
    std::int32_t routeCount = 0;
    std::int32_t order[numGraphModules] {};
    std::int32_t orderCount = 0;
    // Counts the compiles into this plan: readers that keep what they derived from a plan key
    // it on the plan's address and this.
    std::uint32_t revision = 0;

    RoutePlan() noexcept;

    bool hasRoute (int from, int to) const noexcept;
};

class RoutePlanStore
{
public:
    RoutePlanStore() = default;

    // Any non-audio thread: compiles the graph into a plan the audio thread is not using and
    // offers it. An earlier offer the audio thread has not taken yet is withdrawn and its plan
    // reused, so a commit never waits.
    void commitGraph (const Graph& graph);

    // Audio thread, once at the start of every block: takes the newest offer, if any, and
    // returns the plan to use for this block.
    const RoutePlan& latchForBlock() noexcept;
    // Audio thread, within a block: the plan latched for it.
    const RoutePlan& latchedPlan() const noexcept { return plans[latched.load (std::memory_order_relaxed)]; }

    // For the voices: both plans, and the index the audio thread latched for this block.
    const RoutePlan* getPlans() const noexcept { return plans; }
    const std::atomic<int>* getLatchedIndex() const noexcept { return &latched; }

    // The plan of the newest commit (what the audio thread uses from its next block on).
    const RoutePlan& committedPlan() const noexcept;

    static void compile (const Graph& graph, RoutePlan& plan) noexcept;

private:
    RoutePlan plans[2];
    std::atomic<int> pending { -1 }; // offered, not yet taken by the audio thread
    std::atomic<int> latched { 0 };  // written by the audio thread only
    int current = 0;                 // audio thread: the plan it uses
    int committed = 0;               // writers: the plan of the newest commit
    std::mutex commitLock;           // between writers only; the audio thread never takes it
};
} // namespace vantorel
