/*
 * Covers turning a Graph into a RoutePlan and handing plans from a committing thread to an audio
 * thread. compile() flattens the routes and marks them, while commitGraph() publishes a new plan
 * that becomes current only when the reader calls latchForBlock(). Between two latches the reader
 * holds a reference into the store, so commits must leave that plan untouched. The last test runs
 * both sides on real threads and encodes each commit's number in its data to detect mixed plans.
 */
#include "engine/modulation/RoutePlan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace vantorel
{
namespace
{
// Modules stay in index order whatever the routes are, even with back edges or cycles. The fatal
// check on the count leaves only this helper, not the calling test.
void expectIndexOrder (const RoutePlan& plan)
{
    ASSERT_EQ (plan.orderCount, numGraphModules);
    for (int m = 0; m < numGraphModules; ++m)
        EXPECT_EQ (plan.order[m], m);
}
} // namespace

// backEdge marks a route whose source comes later in the module order than its target. feedback
// marks every route on a cycle, including the forward one: moduleFilter3 to moduleFxBusA gets 0
// and 1, the way back gets 1 and 1.
TEST (RoutePlan, BackEdgesAndFeedbackRoutesAreMarked)
{
    Graph g;
    g.add (moduleOsc1, moduleFilter1, 0.3f);
    g.add (moduleFilter2, moduleFilter1, 0.3f); // against the module order, no cycle
    g.add (moduleFilter1, moduleFxSerial, 0.3f);
    g.add (moduleFilter3, moduleFxBusA, 0.3f);
    g.add (moduleFxBusA, moduleFilter3, 0.3f); // closes a cycle with the route before

    RoutePlan plan;
    RoutePlanStore::compile (g, plan);
    ASSERT_EQ (plan.routeCount, 5);
    const struct
    {
        int backEdge, feedback;
    } expected[] = { { 0, 0 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, { 1, 1 } };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (plan.routes[i].from, g.getRoutes()[(size_t) i].from);
        EXPECT_EQ (plan.routes[i].to, g.getRoutes()[(size_t) i].to);
        EXPECT_EQ (plan.routes[i].backEdge, expected[i].backEdge) << i;
        EXPECT_EQ (plan.routes[i].feedback, expected[i].feedback) << i;
    }
    expectIndexOrder (plan);
    EXPECT_TRUE (plan.hasRoute (moduleFilter2, moduleFilter1));
    EXPECT_FALSE (plan.hasRoute (moduleFilter1, moduleFilter2));

    Graph pair;
    pair.add (moduleFilter1, moduleFilter2, 0.5f);
    pair.add (moduleFilter2, moduleFilter1, 0.5f);
    // Reuses the plan that held five routes, so compile() must also replace the old count and
    // flags.
    RoutePlanStore::compile (pair, plan);
    ASSERT_EQ (plan.routeCount, 2);
    EXPECT_EQ (plan.routes[0].feedback, 1);
    EXPECT_EQ (plan.routes[1].feedback, 1);
    EXPECT_EQ (plan.routes[0].backEdge, 0);
    EXPECT_EQ (plan.routes[1].backEdge, 1);
    expectIndexOrder (plan);
}

// Finite amounts are clamped to 0 to 1, so 4 becomes 1 and -1 becomes 0. NaN and infinity fall
// back to the default amount, so infinity is not treated as a large value and clamped to 1.
TEST (RoutePlan, PlanGainsStayBounded)
{
    Graph g;
    g.add (moduleOsc1, moduleFilter1, 4.0f);
    g.add (moduleFilter1, moduleOsc1, -1.0f);
    g.add (moduleOsc2, moduleOut, std::numeric_limits<float>::quiet_NaN());
    g.add (moduleOsc3, moduleOut, std::numeric_limits<float>::infinity());

    RoutePlan plan;
    RoutePlanStore::compile (g, plan);
    EXPECT_EQ (plan.routes[0].amount, 1.0f);
    EXPECT_EQ (plan.routes[1].amount, 0.0f);
    EXPECT_EQ (plan.routes[2].amount, defaultGraphAmount);
    EXPECT_EQ (plan.routes[3].amount, defaultGraphAmount);
}

TEST (RoutePlan, TheAudioSideKeepsItsPlanForTheWholeBlock)
{
    RoutePlanStore store;
    EXPECT_EQ (store.latchForBlock().routeCount, 0);

    Graph a;
    a.add (moduleMasterFilter, moduleOut, 0.5f);
    store.commitGraph (a);
    // latchedPlan() only reads the current choice; latchForBlock() is what moves to a newer
    // commit.
    EXPECT_EQ (store.latchedPlan().routeCount, 0); // not before the next block
    const RoutePlan& first = store.latchForBlock();
    ASSERT_EQ (first.routeCount, 1);
    EXPECT_TRUE (first.hasRoute (moduleMasterFilter, moduleOut));
    EXPECT_EQ (&store.getPlans()[store.getLatchedIndex()->load()], &first);

    // Two commits inside one block: neither touches the plan in use, the next block sees
    // the newest.
    Graph b, c;
    b.add (moduleOsc1, moduleOut, 0.1f);
    c.add (moduleOsc2, moduleOut, 0.2f);
    c.add (moduleOsc3, moduleOut, 0.3f);
    store.commitGraph (b);
    store.commitGraph (c);
    store.commitGraph (c);
    // first refers to memory inside the store, so a commit that reused its slot would show up here
    // as a changed count or route.
    EXPECT_EQ (first.routeCount, 1);
    EXPECT_TRUE (first.hasRoute (moduleMasterFilter, moduleOut));
    EXPECT_EQ (&store.latchedPlan(), &first);

    const RoutePlan& second = store.latchForBlock();
    EXPECT_NE (&second, &first);
    EXPECT_EQ (second.routeCount, 2);
    EXPECT_TRUE (second.hasRoute (moduleOsc3, moduleOut));
    EXPECT_EQ (&store.committedPlan(), &second);

    // Without a new commit every block keeps the same plan.
    EXPECT_EQ (&store.latchForBlock(), &second);
    store.commitGraph (b);
    EXPECT_EQ (second.routeCount, 2);
    EXPECT_EQ (store.latchForBlock().routeCount, 1);
}

TEST (RoutePlan, ConcurrentCommitsNeverRewriteThePlanInUse)
{
    // Commit k holds 1 + k % 40 routes, all with amount (k % 1000) / 1000; the reader checks
    // that a latched plan is self-consistent and stays unchanged for its whole block.
    constexpr int commits = 4000;
    RoutePlanStore store;
    std::atomic<bool> writerDone { false };
    std::atomic<int> inconsistent { 0 }, changedInBlock { 0 }, blocks { 0 }, plansSeen { 0 };

    std::thread reader (
        [&]
        {
            float lastAmount = -1.0f;
            // Runs at least 1000 blocks even if the writer finishes early.
            while (! writerDone.load() || blocks.load() < 1000)
            {
                const RoutePlan& plan = store.latchForBlock();
                const int count = plan.routeCount;
                const float amount = count > 0 ? plan.routes[0].amount : 0.0f;
                if (count > 0)
                {
                    // Recovers k % 1000 from the amount. That is enough to check the count because
                    // 1000 is a multiple of 40: k = 1234 gives 0.234, then 234, and 234 % 40 = 34
                    // equals 1234 % 40, so 35 routes are expected. Rounding is needed since the
                    // product may land just below the whole number.
                    const int k = (int) std::lround (amount * 1000.0f);
                    if (count != 1 + k % 40)
                        ++inconsistent;
                    if (amount != lastAmount)
                        ++plansSeen;
                    lastAmount = amount;
                }
                // Rereads the whole plan three times, yielding in between, so that commits get a
                // chance to land while the plan is in use.
                for (int pass = 0; pass < 3; ++pass)
                {
                    if (plan.routeCount != count)
                        ++changedInBlock;
                    for (int i = 0; i < count; ++i)
                        if (plan.routes[i].amount != amount)
                            ++changedInBlock;
                    std::this_thread::yield();
                }
                ++blocks;
            }
        });

    for (int k = 0; k < commits; ++k)
    {
        Graph g;
        const float amount = (float) (k % 1000) / 1000.0f;
        // Every 14 routes the source advances by one, while the target lies 1 to 14 modules
        // further on, so pairs do not repeat: r = 0 gives 0 to 1, r = 15 gives 1 to 3. The
        // assertion below confirms that the graph kept them all.
        for (int r = 0; r < 1 + k % 40; ++r)
            g.add (r / 14, (r / 14 + 1 + r % 14) % numGraphModules, amount);
        ASSERT_EQ ((int) g.getRoutes().size(), 1 + k % 40);
        store.commitGraph (g);

        // Now and then let the reader run a block, so the two threads interleave for sure.
        if (k % 50 == 0)
        {
            const int seen = blocks.load();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
            // The time limit keeps the test from hanging if the reader makes no progress.
            while (blocks.load() == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    }
    writerDone = true;
    // After the join this thread may take over the reader's role and latch a plan itself below.
    reader.join();

    EXPECT_EQ (inconsistent.load(), 0);
    EXPECT_EQ (changedInBlock.load(), 0);
    EXPECT_GT (plansSeen.load(), 1);
    // After the writer stopped, the reader ends on the last commit.
    const float last = (float) ((commits - 1) % 1000) / 1000.0f;
    EXPECT_EQ (store.latchForBlock().routes[0].amount, last);
}
} // namespace vantorel
