/*
 * Compares two routers after identical edits, sources and per-voice flags: first their route
 * tables and flags, then the samples and offsets computed from them. Compile counters show whether
 * a block was handled cell by cell or by a rescan, which equal results alone couldn't tell. The
 * fixture starts from a mixed state of global routes, voice routes, vias and a bypass. The rows of
 * a table run on one fixture in sequence, so an edit builds on what the earlier rows left and
 * their order matters.
 */
#include "engine/modulation/ModulationRouter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Edits of a few cells recompile only those cells' sources and destinations. Every edit below
// goes to two matrices alike; one router recompiles the edited cells, the other rescans the
// whole matrix, and both must come out the same to the bit.
namespace vantorel
{
namespace
{
constexpr int blockSize = 64;

// The router is built from *matrix, so matrix has to be declared first: members are initialised in
// this order and destroyed in reverse.
struct Rig
{
    std::unique_ptr<ModulationMatrix> matrix = std::make_unique<ModulationMatrix>();
    std::unique_ptr<ModulationRouter> router = std::make_unique<ModulationRouter> (*matrix);
    // A parameter at 0.5 is centred. The curve at 0.6 gives a global curve of (0.6 - 0.5) * 2 =
    // 0.2, so the global shaping isn't neutral and even routes with a default shape go through the
    // full calculation.
    std::atomic<float> globalAmount { 0.5f }, globalMin { 0.5f }, globalMax { 0.5f }, globalCurve { 0.6f };
    // Rescans the whole matrix whenever it changed, as every compile did before edits were
    // recompiled cell by cell.
    bool rescanEdits = false;
    std::uint64_t lastRevision = 0;

    // The router keeps reading the parameters through these pointers, so they have to stay valid
    // as long as it runs. The atomics also keep a Rig from being copied, which would leave the
    // copy's router reading the old one.
    Rig()
    {
        router->setGlobalShapeParameters ({ &globalAmount, &globalMin, &globalMax, &globalCurve });
        router->prepare (blockSize);
    }

    // Compiling comes before computing, because computing publishes the source values that the
    // next compile reads for per-voice vias. The revision is checked first so that the request
    // still reaches this block's compile.
    void runBlock (const ModSourceBlock& sources, std::uint32_t mask, const std::array<bool, numGlobalLfos>& voiceLfos)
    {
        if (rescanEdits && matrix->getMatrixRevision() != lastRevision)
            router->requestFullCompile();
        // Remembered after the check, so one edit asks for one rescan and later blocks without
        // edits ask for none.
        lastRevision = matrix->getMatrixRevision();
        router->compileModRoutes (mask, voiceLfos);
        router->computeModulation (sources, blockSize);
    }
};

// Bytes are compared instead of float values, so a result that is off by one rounding step or by
// the sign of a zero counts as different. ASSERT_EQ leaves the function on unequal counts, before
// the loop could run past the shorter list.
void expectSameList (const VoiceRouteList& a, const VoiceRouteList& b, const char* name)
{
    ASSERT_EQ (a.count, b.count) << name;
    for (int i = 0; i < a.count; ++i)
        EXPECT_EQ (std::memcmp (&a.routes[i], &b.routes[i], sizeof (CompiledModRoute)), 0) << name << " entry " << i;
    // Destination d owns the entries of destinationOrder from destinationStart[d] up to, but not
    // including, destinationStart[d + 1]. The closing entry is why one more than the number of
    // destinations is compared.
    EXPECT_EQ (std::memcmp (a.destinationStart, b.destinationStart, sizeof (std::int32_t) * (numModDestinations + 1)), 0)
        << name;
    // The comparison stops at count, so whatever lies behind the entries in use doesn't matter.
    EXPECT_EQ (std::memcmp (a.destinationOrder, b.destinationOrder, sizeof (std::int32_t) * (size_t) a.count), 0) << name;
}

// Global routes must match in order as well as in content, since a float sum can change with the
// order in which its terms are added.
void expectSameCompile (const Rig& a, const Rig& b)
{
    const auto& ra = *a.router;
    const auto& rb = *b.router;
    ASSERT_EQ (ra.getGlobalRouteCount(), rb.getGlobalRouteCount());
    for (int i = 0; i < ra.getGlobalRouteCount(); ++i)
    {
        const auto& x = ra.getGlobalRoute (i);
        const auto& y = rb.getGlobalRoute (i);
        // Compared field by field, which keeps padding bytes out of it.
        EXPECT_TRUE (x.source == y.source && x.destination == y.destination && x.amount == y.amount && x.min == y.min
                     && x.max == y.max && x.curve == y.curve && x.sourceBipolar == y.sourceBipolar && x.via == y.via
                     && x.viaBipolar == y.viaBipolar && x.identityShape == y.identityShape)
            << "global route " << i;
    }
    ASSERT_EQ (ra.getRoutedCount(), rb.getRoutedCount());
    EXPECT_EQ (std::memcmp (ra.getRoutedList(), rb.getRoutedList(), sizeof (std::int32_t) * (size_t) ra.getRoutedCount()), 0);
    for (int s = 0; s < numModSources; ++s)
        EXPECT_EQ (ra.isSourceUsed (s), rb.isSourceUsed (s)) << "source " << s;

    const auto& va = ra.getVoiceInputs();
    const auto& vb = rb.getVoiceInputs();
    expectSameList (va.trackerRoutes, vb.trackerRoutes, "trackers");
    expectSameList (va.lfoRoutes, vb.lfoRoutes, "lfos");
    expectSameList (va.envelopeRoutes, vb.envelopeRoutes, "envelopes");
    // The number of flags is passed as the byte count here and in the next two lines, which fits
    // because a flag takes one byte.
    EXPECT_EQ (std::memcmp (va.anyRoute, vb.anyRoute, numModDestinations), 0);
    EXPECT_EQ (std::memcmp (va.globalHeld, vb.globalHeld, numModDestinations), 0);
    EXPECT_EQ (std::memcmp (va.modEnvelopeUsed, vb.modEnvelopeUsed, numGlobalModEnvelopes), 0);

    // What the signal stages read.
    for (int d = 0; d < numModDestinations; ++d)
    {
        // Unrouted destinations are compared too, so a channel that kept the samples of a removed
        // route would show up.
        EXPECT_EQ (std::memcmp (ra.getModulationBuffers().getReadPointer (d), rb.getModulationBuffers().getReadPointer (d),
                                sizeof (float) * blockSize),
                   0)
            << "channel " << d;
        EXPECT_EQ (a.matrix->modulationOffset (d), b.matrix->modulationOffset (d)) << "offset " << d;
    }
}

// Both rigs read the same sources and voiceLfos, so a difference between them comes from compiling
// and not from the input.
struct Edits : public ::testing::Test
{
    Rig incremental, full;
    ModSourceBlock sources;
    std::vector<float> lfoSamples = std::vector<float> (blockSize);
    std::array<bool, numGlobalLfos> voiceLfos {};

    void SetUp() override
    {
        full.rescanEdits = true;
        voiceLfos[2] = true; // lfo3 runs per voice

        for (int s = 0; s < blockSize; ++s)
            lfoSamples[(size_t) s] = std::sin (0.1f * (float) s);
        // Stored as a plain pointer, so lfoSamples must not be resized after this.
        sources.perSample[srcLfo1] = lfoSamples.data();
        // Eight different values, 0.1 to 0.8, so a route fed from the wrong macro gives a
        // different sum.
        for (int m = 0; m < 8; ++m)
            sources.value[srcMacro1 + m] = 0.1f + 0.1f * (float) m;

        // Global routes from a per-sample LFO and from macros (one with a via), voice routes
        // in each of the three lists (one with a via), a shaped route and a bypassed one.
        both ([] (ModulationMatrix& m)
              {
                  EXPECT_TRUE (m.setRouteAmount ("lfo1", "level", 0.4f));
                  EXPECT_TRUE (m.setRouteAmount ("lfo1", "fx-slot1-drive", 0.2f));
                  EXPECT_TRUE (m.setRouteAmount ("macro1", "fx-slot1-drive", 0.3f));
                  EXPECT_TRUE (m.setRouteAmount ("macro2", "level", -0.5f));
                  EXPECT_TRUE (m.setRouteShape ("macro2", "level", { 0.1f, 0.9f, 0.7f, srcMacro1 + 3 }));
                  EXPECT_TRUE (m.setRouteAmount ("track1", "filter1-cutoff", 0.6f));
                  // The via of a voice route is multiplied into its compiled amount. macro5
                  // supplies 0.5, so a compile that runs after it was published turns the amount
                  // 0.6 into 0.3.
                  EXPECT_TRUE (m.setRouteShape ("track1", "filter1-cutoff", { 0.0f, 1.0f, 0.5f, srcMacro1 + 4 }));
                  EXPECT_TRUE (m.setRouteAmount ("lfo3", "pitch", 0.25f));
                  EXPECT_TRUE (m.setRouteAmount ("modenv1", "filter1-cutoff", 0.5f));
                  EXPECT_TRUE (m.setRouteAmount ("env-filter1", "filter1-res", 0.3f));
                  EXPECT_TRUE (m.setRouteAmount ("macro3", "fx-slot2-drive", 0.7f));
                  EXPECT_TRUE (m.setRouteBypassed ("macro3", "fx-slot2-drive", true));
              });
        // Two blocks, so the via sources have published their values.
        runBoth();
        runBoth();
    }

    // Both matrices get the same calls in the same order, so their revisions step alike.
    void both (const std::function<void (ModulationMatrix&)>& edit)
    {
        edit (*incremental.matrix);
        edit (*full.matrix);
    }

    // Mask 0 leaves the effect slots on the mix, where their parameters are global destinations.
    void runBoth()
    {
        incremental.runBlock (sources, 0, voiceLfos);
        full.runBlock (sources, 0, voiceLfos);
    }
};
} // namespace

// A cell set to 0 leaves the tables and has to come back in the same place. Routes are ordered by
// source and then by destination, so lfo1 on pitch has to be inserted ahead of lfo1's routes to
// level and the effect slots, not added at the end.
TEST_F (Edits, RecompilingTheEditedCellsMatchesARescan)
{
    const struct
    {
        const char* what;
        std::function<void (ModulationMatrix&)> edit;
    } cases[] = {
        { "global amount to zero", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("lfo1", "level", 0.0f)); } },
        { "and back", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("lfo1", "level", 0.4f)); } },
        { "a destination's only route removed", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("macro2", "level", 0.0f)); } },
        { "voice amount to zero", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("track1", "filter1-cutoff", 0.0f)); } },
        { "voice amount back, with its via", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("track1", "filter1-cutoff", -0.6f)); } },
        { "new cell of a new source", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("macro5", "fx-slot3-drive", 0.9f)); } },
        { "new cell before a source's others", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("lfo1", "pitch", 0.1f)); } },
        { "new per-voice LFO cell", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("lfo3", "filter2-cutoff", 0.5f)); } },
        { "new envelope cell of another mod envelope", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("modenv6", "pitch", 0.2f)); } },
        { "removed envelope cell", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("modenv1", "filter1-cutoff", 0.0f)); } },
        { "max and curve", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteShape ("lfo1", "fx-slot1-drive", { 0.2f, 0.6f, 0.8f, -1 })); } },
        { "via added to a global route", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteShape ("macro1", "fx-slot1-drive", { 0.0f, 1.0f, 0.5f, srcLfo1 })); } },
        { "cell bypassed", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteBypassed ("lfo1", "fx-slot1-drive", true)); } },
        { "cell bypass lifted", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteBypassed ("macro3", "fx-slot2-drive", false)); } },
        { "several cells in one block",
          [] (ModulationMatrix& m)
          {
              // macro6 on level is set twice in this block, to 0.3 and then to 0.35. The cell is
              // edited twice but must end up as one route with the later amount.
              EXPECT_TRUE (m.setRouteAmount ("macro6", "level", 0.3f));
              EXPECT_TRUE (m.setRouteAmount ("lfo1", "level", -0.2f));
              EXPECT_TRUE (m.setRouteAmount ("track2", "filter2-cutoff", 0.4f));
              EXPECT_TRUE (m.setRouteAmount ("macro6", "level", 0.35f));
              EXPECT_TRUE (m.setRouteShape ("lfo3", "pitch", { 0.3f, 0.7f, 0.5f, -1 }));
          } },
        { "an edit that changes nothing", [] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount ("macro6", "level", 0.35f)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fullCompiles = incremental.router->getFullCompileCount();
        const auto compiles = incremental.router->getCompileCount();
        const auto revision = incremental.matrix->getMatrixRevision();
        both (c.edit);
        // Taken from the revision, before the blocks run. The last row repeats the stored 0.35, so
        // it makes no step and no compile is expected for it.
        const bool edited = incremental.matrix->getMatrixRevision() != revision;
        // The via sources move between blocks: the incremental compile takes every per-voice
        // via factor afresh, as a rescan does.
        sources.value[srcMacro1 + 4] += 0.05f;
        runBoth();

        // No rescan may have happened, or the comparison below would set one rescan against
        // another and prove nothing.
        EXPECT_EQ (incremental.router->getFullCompileCount(), fullCompiles);
        EXPECT_EQ (incremental.router->getCompileCount(), compiles + (edited ? 1 : 0));
        expectSameCompile (incremental, full);
        // Without an edit neither rig compiles again, and the tables kept from the last block must
        // still give equal output.
        runBoth();
        expectSameCompile (incremental, full);
    }
}

// Each row must cost the otherwise incremental router exactly one rescan. A source bypass concerns
// the source's whole row of cells, and a bare step of the revision doesn't say which cell changed.
TEST_F (Edits, WhatCannotBeRecompiledCellByCellRescans)
{
    const struct
    {
        const char* what;
        std::function<void (Edits&)> edit;
    } cases[] = {
        { "source bypass", [] (Edits& t) { t.both ([] (ModulationMatrix& m) { EXPECT_TRUE (m.setSourceBypassed ("lfo1", true)); }); } },
        { "a change that names no cell", [] (Edits& t) { t.both ([] (ModulationMatrix& m) { m.bumpMatrixRevision(); }); } },
        { "more edits than are recompiled one by one",
          [] (Edits& t)
          {
              t.both (
                  [] (ModulationMatrix& m)
                  {
                      // The loop includes i == maxIncrementalCells, so it edits one cell more than
                      // the limit within one block. The amounts start at 0.01 and the cells were
                      // at 0, so each call is a real edit.
                      for (int i = 0; i <= ModulationRouter::maxIncrementalCells; ++i)
                          EXPECT_TRUE (m.setRouteAmount (srcMacro1 + 6, firstFxDestination + 200 + i, 0.01f * (float) (i + 1)));
                  });
          } },
        { "per-voice flag", [] (Edits& t) { t.voiceLfos[0] = true; } },
    };

    // The last row edits no matrix, so the revisions stay as they were and both routers have to
    // notice the flag themselves. lfo1 is still bypassed from the first row by then.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fullCompiles = incremental.router->getFullCompileCount();
        c.edit (*this);
        runBoth();
        EXPECT_EQ (incremental.router->getFullCompileCount(), fullCompiles + 1);
        expectSameCompile (incremental, full);
    }
}

// Starting one below the limit of 512, the steps take the number of wanted routes to 512, 513,
// 514, 513 and 512, and the last one changes an amount without changing the number.
TEST_F (Edits, AFullTableIsRescannedUntilRoutesFitAgain)
{
    // Filled to one below the limit with routes of macro8 (the set-up holds five global routes).
    const int room = ModulationRouter::maxGlobalRoutes - 1 - incremental.router->getGlobalRouteCount();
    // Uses cells 0 to count - 1 of macro8, which has no routes from the set-up, so each one adds a
    // route.
    const auto fillTo = [this] (int count, float amount)
    {
        both (
            [count, amount] (ModulationMatrix& m)
            {
                for (int i = 0; i < count; ++i)
                    EXPECT_TRUE (m.setRouteAmount (srcMacro1 + 7, firstFxDestination + i, amount));
            });
    };
    fillTo (room, 0.1f);
    runBoth();
    // The expected rescans hold only from this exact count, so the test stops here if the fill
    // missed it.
    ASSERT_EQ (incremental.router->getGlobalRouteCount(), ModulationRouter::maxGlobalRoutes - 1);

    // Which routes a full table dropped is only known to a rescan.
    const struct
    {
        const char* what;
        // Counted from the first effect destination. room itself is the first cell behind the
        // filled ones.
        int cell;
        float amount;
        bool rescans;
    } steps[] = {
        { "the last route that fits", room, 0.2f, false },
        { "one more than fits", room + 1, 0.2f, true },
        { "while routes are dropped", room + 2, 0.3f, true },
        { "removing one, still one too many", room + 2, 0.0f, true },
        { "removing another: all fit again, found by a rescan", room + 1, 0.0f, true },
        { "then edits are recompiled alone again", room, 0.4f, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto fullCompiles = incremental.router->getFullCompileCount();
        both ([&step] (ModulationMatrix& m) { EXPECT_TRUE (m.setRouteAmount (srcMacro1 + 7, firstFxDestination + step.cell, step.amount)); });
        runBoth();
        // At the fifth step the routes fit again, yet a rescan is still expected: a route that was
        // dropped isn't in the compiled table and has to be found in the matrix.
        EXPECT_EQ (incremental.router->getFullCompileCount(), fullCompiles + (step.rescans ? 1 : 0));
        expectSameCompile (incremental, full);
    }
    EXPECT_EQ (incremental.router->getGlobalRouteCount(), ModulationRouter::maxGlobalRoutes);
}
} // namespace vantorel
