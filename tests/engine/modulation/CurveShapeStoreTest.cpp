/*
 * Checks that a curve store keeps the views of a shape in step: the published points, the text
 * property in the parameter tree and, for envelopes, a clamped copy for the engine. Edits go in
 * through the setters, or as property text followed by a load call, and are read back from the
 * store, the tree and the matrix. The matrix is shared state: setting a shape bumps its state
 * revision, and an envelope edit also clears the routes of node slots that are no longer in use.
 * The last test follows an envelope's engine copy on into the router.
 */
#include "engine/modulation/CurveShapeStore.h"

#include "engine/modulation/ModulationRouter.h"

#include "ParameterStateFixture.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The store is built from params.state and matrix, so it must stay declared after them: members
// are constructed in this order and destroyed in reverse.
class CurveShapeStoreTest : public ::testing::Test
{
protected:
    test::ParameterState params;
    ModulationMatrix matrix;
    CurveShapeStore store { params.state, matrix };

    juce::String property (const juce::Identifier& key)
    {
        return params.state.state.getProperty (key).toString();
    }

    // Slots count from 0 and route names from 1, so slot 3 gives node4-level and node4-curve. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    void routeNode (int slot, const char* source = "lfo2")
    {
        const auto n = juce::String (slot + 1);
        ASSERT_TRUE (matrix.setRouteAmount (source, "node" + n + "-level", 0.5f));
        ASSERT_TRUE (matrix.setRouteAmount (source, "node" + n + "-curve", -0.5f));
    }

    // One remaining route is enough for true, so an EXPECT_FALSE on this demands that both the
    // level and the curve route are gone.
    bool nodeRouted (int slot, const char* source = "lfo2")
    {
        const auto n = juce::String (slot + 1);
        return matrix.getRouteAmount (source, "node" + n + "-level") != 0.0f
               || matrix.getRouteAmount (source, "node" + n + "-curve") != 0.0f;
    }
};
} // namespace

TEST_F (CurveShapeStoreTest, KeysNameEveryShape)
{
    EXPECT_EQ (lfoShapeKey (0).toString(), "uiLfoShape1");
    EXPECT_EQ (trackerShapeKey (3).toString(), "uiTrackerShape4");
    EXPECT_EQ (envNodesKey (0).toString(), "uiEnvNodes-modenv1");
    EXPECT_EQ (envNodesKey (8).toString(), "uiEnvNodes-filter");
    EXPECT_EQ (envNodesKey (15).toString(), "uiEnvNodes-osc2-amp");
    EXPECT_EQ (envNodesKey (17).toString(), "uiEnvNodes-sub-amp");
}

TEST_F (CurveShapeStoreTest, SettingAShapePublishesSortedAndWritesItsProperty)
{
    const auto before = matrix.getStateRevision();
    // The points go in out of order, 0.8, 0.2, 0.5, so the checks below can tell sorting from
    // plain storing.
    store.setLfoShape (2, { { 0.8f, 0.1f, 0.0f, -1 }, { 0.2f, 0.6f, 1.0f, -1 }, { 0.5f, 0.9f, 0.0f, 20 } });

    EXPECT_EQ (store.lfoShapeCount (2).load(), 3);
    EXPECT_FLOAT_EQ (store.lfoShapePoints (2)[0].x, 0.2f);
    EXPECT_FLOAT_EQ (store.lfoShapePoints (2)[1].x, 0.5f);
    EXPECT_EQ (store.lfoShapePoints (2)[1].slot, -1); // slot 20 is not a slot
    EXPECT_FLOAT_EQ (store.lfoShapePoints (2)[2].x, 0.8f);
    // The text follows the sorted order with four decimals, and a slot of -1 is left out instead
    // of being written as a fourth field.
    EXPECT_EQ (property (lfoShapeKey (2)), "0.2000,0.6000,1.0000;0.5000,0.9000,0.0000;0.8000,0.1000,0.0000");
    EXPECT_EQ (matrix.getStateRevision(), before + 1);
    // A shape edit counts as changed state but not as a changed matrix, so this counter stays at 0
    // while the other has moved by one.
    EXPECT_EQ (matrix.getMatrixRevision(), 0u);

    store.setTrackerShape (1, { { 0.0f, 0.0f, 0.0f, 4 }, { 1.0f, 1.0f, -1.0f, -1 } });
    EXPECT_EQ (store.getTrackerShape (1).size(), 2u);
    EXPECT_EQ (property (trackerShapeKey (1)), "0.0000,0.0000,0.0000,4;1.0000,1.0000,-1.0000");
    EXPECT_EQ (matrix.getStateRevision(), before + 2);

    // LFO index 6 and tracker index -1 are out of range. Both calls must be ignored without
    // touching the revision, which is still before + 2.
    store.setLfoShape (6, { { 0.5f, 0.5f, 0.0f, -1 } });
    store.setTrackerShape (-1, { { 0.5f, 0.5f, 0.0f, -1 } });
    EXPECT_TRUE (store.getLfoShape (6).empty());
    EXPECT_TRUE (store.getEnvelopeNodes (18).empty());
    EXPECT_EQ (matrix.getStateRevision(), before + 2);
}

TEST_F (CurveShapeStoreTest, EnginePlaysTheFirstTwentySixNodes)
{
    CurvePointList nodes;
    // x climbs in steps of 1/29, so the first nodes fall below the engine's lower limit of 0.2:
    // 5/29 is about 0.172 and gets raised, 6/29 is about 0.207 and is kept.
    for (int i = 0; i < 30; ++i)
        nodes.push_back ({ (float) i / 29.0f, 0.5f, 0.0f, -1 });
    store.setEnvelopeNodes (4, nodes);

    EXPECT_EQ (store.envelopeNodeCount (4).load(), 30); // the edited list keeps them all
    // The reference is taken once and read again after the second edit, so the engine copy must be
    // updated in place.
    const auto& engine = store.getEngineEnvelopeNodes (4);
    ASSERT_EQ (engine.count.load(), maxEngineEnvelopeNodes);
    EXPECT_FLOAT_EQ (engine.nodes[0].x, 0.2f);
    EXPECT_FLOAT_EQ (engine.nodes[5].x, 0.2f); // 5/29 is below the first stage
    EXPECT_FLOAT_EQ (engine.nodes[6].x, 6.0f / 29.0f);
    EXPECT_FLOAT_EQ (engine.nodes[25].x, 25.0f / 29.0f);

    // Both upper limits at once: x 1.0 is pulled to 0.99999, just short of the end, and y 1.5 to
    // 1.0, while slot 2 passes through.
    store.setEnvelopeNodes (4, { { 1.0f, 1.5f, 0.0f, 2 } });
    EXPECT_EQ (engine.count.load(), 1);
    EXPECT_FLOAT_EQ (engine.nodes[0].x, 0.99999f);
    EXPECT_FLOAT_EQ (engine.nodes[0].y, 1.0f);
    EXPECT_EQ (engine.nodes[0].slot, 2);
}

TEST_F (CurveShapeStoreTest, NodeSlotsAreAllocatedAndReleased)
{
    // Slots run from 0 to 15, so 16 and -1 are out of range and read as not used.
    EXPECT_FALSE (store.isNodeSlotUsed (16));
    EXPECT_FALSE (store.isNodeSlotUsed (-1));

    // A stale route on a free slot is cleared when the slot is handed out.
    routeNode (0, "macro1");
    EXPECT_EQ (store.allocateNodeSlot(), 0);
    EXPECT_FALSE (nodeRouted (0, "macro1"));

    // Slots 0..7 on envelope nodes, 8..15 on LFO points: nothing is left.
    CurvePointList envelopeNodes, lfoPoints;
    for (int s = 0; s < 8; ++s)
    {
        envelopeNodes.push_back ({ 0.3f + 0.05f * (float) s, 0.5f, 0.0f, s });
        lfoPoints.push_back ({ 0.1f * (float) s, 0.5f, 0.0f, 8 + s });
    }
    store.setEnvelopeNodes (0, envelopeNodes);
    store.setLfoShape (5, lfoPoints);
    for (int s = 0; s < numNodeSlots; ++s)
        EXPECT_TRUE (store.isNodeSlotUsed (s)) << s;
    EXPECT_EQ (store.allocateNodeSlot(), -1);

    // Tracker shapes hold no slots.
    store.setLfoShape (5, {});
    // These points still carry slots 8 to 15, but on a tracker that does not count as use.
    // Envelope 0 keeps 0 to 7, so the lowest free slot is 8.
    store.setTrackerShape (0, lfoPoints);
    EXPECT_FALSE (store.isNodeSlotUsed (8));
    EXPECT_EQ (store.allocateNodeSlot(), 8);
}

TEST_F (CurveShapeStoreTest, LosingTheLastNodeOfASlotClearsItsRoutes)
{
    store.setEnvelopeNodes (2, { { 0.3f, 0.5f, 0.0f, 3 }, { 0.6f, 0.5f, 0.0f, 5 } });
    // Slot 5 now sits on an envelope node and on an LFO point, slot 3 on an envelope node alone.
    store.setLfoShape (0, { { 0.5f, 0.5f, 0.0f, 5 } });
    routeNode (3);
    routeNode (5);

    // Replacing LFO points never releases slots.
    store.setLfoShape (0, { { 0.5f, 0.5f, 0.0f, 9 } });
    routeNode (9);
    store.setLfoShape (0, {});
    // No point holds slot 9 any more, yet its routes outlive the LFO edit and go with the next
    // envelope edit.
    EXPECT_TRUE (nodeRouted (9));

    // An envelope edit releases more than the slots of the nodes it removed: 3 loses its last node
    // here, but 9 was already free before.
    store.setEnvelopeNodes (2, { { 0.6f, 0.5f, 0.0f, 5 } });
    EXPECT_FALSE (nodeRouted (3));
    EXPECT_TRUE (nodeRouted (5));  // still bound to an envelope node
    EXPECT_FALSE (nodeRouted (9)); // free now, so released with the others
}

TEST_F (CurveShapeStoreTest, LoadingReadsEveryProperty)
{
    // Text written straight to the tree bypasses the setters, so it reaches the published points
    // only through the load calls.
    params.state.state.setProperty (lfoShapeKey (1), "0.9,0.1,0;0.1,0.9,0,4", nullptr);
    params.state.state.setProperty (trackerShapeKey (2), "0,0,0;1,1,0", nullptr);
    params.state.state.setProperty (envNodesKey (9), "0.5,0.2,0,6;0.1,0.7,0", nullptr);
    // Envelope 3 gets a node and routes on slot 7 and then loses its property alone, so loading
    // has to replace a list that is not empty with nothing.
    store.setEnvelopeNodes (3, { { 0.5f, 0.5f, 0.0f, 7 } });
    routeNode (7);
    params.state.state.removeProperty (envNodesKey (3), nullptr);
    // Read after the setup edits, so the difference below counts what the load calls do.
    const auto revision = matrix.getStateRevision();

    store.loadLfoShapes();
    store.loadTrackerShapes();
    store.loadEnvelopeNodes();

    const auto lfo = store.getLfoShape (1);
    ASSERT_EQ (lfo.size(), 2u);
    EXPECT_FLOAT_EQ (lfo[0].x, 0.9f); // text order, not sorted
    EXPECT_EQ (lfo[1].slot, 4);
    EXPECT_EQ (store.lfoShapeCount (0).load(), 0);
    EXPECT_EQ (store.getTrackerShape (2).size(), 2u);

    // The engine copy of a loaded envelope is clamped and in x order.
    const auto& engine = store.getEngineEnvelopeNodes (9);
    ASSERT_EQ (engine.count.load(), 2);
    // The text has 0.5 before 0.1; the engine copy puts the 0.1 node first and raises it to 0.2.
    EXPECT_FLOAT_EQ (engine.nodes[0].x, 0.2f);
    EXPECT_FLOAT_EQ (engine.nodes[1].x, 0.5f);
    EXPECT_EQ (engine.nodes[1].slot, 6);

    // Envelope 3 has no property any more: its nodes are gone and slot 7 is released.
    EXPECT_EQ (store.envelopeNodeCount (3).load(), 0);
    EXPECT_EQ (store.getEngineEnvelopeNodes (3).count.load(), 0);
    EXPECT_FALSE (nodeRouted (7));
    // Slot 7 had a level and a curve route, and clearing each one adds 1. Loading itself adds
    // nothing.
    EXPECT_EQ (matrix.getStateRevision(), revision + 2); // only the two route clears

    // Storing writes the published points back as text.
    store.storeLfoShapeProperty (1);
    EXPECT_EQ (property (lfoShapeKey (1)), "0.9000,0.1000,0.0000;0.1000,0.9000,0.0000,4");
}

TEST_F (CurveShapeStoreTest, CopyingAnEnvelope)
{
    // The six values all differ, so a copy that mixed up two stages would show.
    params.set ("modenv1-attack", 0.1f);
    params.set ("modenv1-decay", 0.2f);
    params.set ("modenv1-sustain", 0.3f);
    params.set ("modenv1-release", 0.4f);
    params.set ("modenv1-delay", 0.6f);
    params.set ("modenv1-curve-decay", 0.9f);
    store.setEnvelopeNodes (0, { { 0.4f, 0.8f, 1.0f, 2 } });

    // A copy onto itself and one to index 18, just past the last envelope, must do nothing;
    // envelope 17 is checked as the nearest neighbour.
    store.copyEnvelopeSettings (0, 0);
    store.copyEnvelopeSettings (0, 18);
    EXPECT_EQ (store.envelopeNodeCount (17).load(), 0);

    store.copyEnvelopeSettings (0, 1);
    EXPECT_NEAR (params.get ("modenv2-attack"), 0.1f, 1e-6f);
    EXPECT_NEAR (params.get ("modenv2-decay"), 0.2f, 1e-6f);
    EXPECT_NEAR (params.get ("modenv2-sustain"), 0.3f, 1e-6f);
    EXPECT_NEAR (params.get ("modenv2-release"), 0.4f, 1e-6f);
    EXPECT_NEAR (params.get ("modenv2-delay"), 0.6f, 1e-6f);
    EXPECT_NEAR (params.get ("modenv2-curve-decay"), 0.9f, 1e-6f);
    const auto copied = store.getEnvelopeNodes (1);
    ASSERT_EQ (copied.size(), 1u);
    EXPECT_FLOAT_EQ (copied[0].y, 0.8f);
    EXPECT_EQ (copied[0].slot, -1); // not moved by the source's node routes
}

TEST_F (CurveShapeStoreTest, CopyingAnLfo)
{
    params.set ("lfo1-rate", 0.77f);
    params.set ("lfo1-unipolar", 1.0f);
    store.setLfoShape (0, { { 0.2f, 0.3f, 0.0f, 1 }, { 0.7f, 0.9f, 0.5f, -1 } });

    store.copyLfoSettings (0, 3);
    EXPECT_NEAR (params.get ("lfo4-rate"), 0.77f, 1e-6f);
    EXPECT_EQ (params.get ("lfo4-unipolar"), 1.0f);
    EXPECT_NE (params.get ("lfo2-rate"), 0.77f);
    const auto copied = store.getLfoShape (3);
    ASSERT_EQ (copied.size(), 2u);
    // The source point had slot 1. The copy drops it, as two points on one slot would share its
    // routes, but keeps the curve.
    EXPECT_EQ (copied[0].slot, -1);
    EXPECT_FLOAT_EQ (copied[1].curve, 0.5f);
}

TEST_F (CurveShapeStoreTest, TheRouterPublishesNonEmptyNodeLists)
{
    ModulationRouter router { matrix, &store };
    router.prepare (16);
    ModSourceBlock sources;

    // No shape has been set, so each list is empty and the router passes null instead of a pointer
    // to an empty list.
    router.compileModRoutes (0, {});
    for (int e = 0; e < numEnvelopeShapes; ++e)
        EXPECT_EQ (router.getVoiceInputs().envelopeNodes[e], nullptr) << e;

    // A new node list reaches the voices in the next block without a recompile.
    const auto compiles = router.getCompileCount();
    store.setEnvelopeNodes (12, { { 0.5f, 0.5f, 0.0f, -1 } });
    router.compileModRoutes (0, {});
    router.computeModulation (sources, 16);
    // Addresses are compared: the voices get the store's own engine copy and not a duplicate, so
    // the store has to outlive their use of it.
    EXPECT_EQ (router.getVoiceInputs().envelopeNodes[12], &store.getEngineEnvelopeNodes (12));
    EXPECT_EQ (router.getCompileCount(), compiles);
}
} // namespace vantorel
