/*
 * Exercises the matrix of modulation routes through its public calls: amounts, shapes, bypasses,
 * slot moves, polarity and display values. Edits are judged by what they do to two revision
 * counters and a host callback, because a setter can accept a value and still change nothing. The
 * tests take a snapshot, edit, and compare the difference, so the starting values of the counters
 * don't matter. Sources and destinations are addressed by text id or by index; lfo1 is source 4
 * and macro1 is source 15.
 */
#include "engine/modulation/ModulationMatrix.h"

#include "ParameterStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel
{
namespace
{
// Both counters are read together so that a test can tell whether an edit moved them in step or
// left both alone.
struct Revisions
{
    std::uint64_t matrix, state;
};

Revisions revisionsOf (const ModulationMatrix& m)
{
    return { m.getMatrixRevision(), m.getStateRevision() };
}

// Counts host notifications. The lambda captures this, so an instance has to stay where it was
// built; the tests keep it as a local and don't copy it.
struct CountingMatrix : ModulationMatrix
{
    int notifications = 0;
    CountingMatrix()
    {
        onHostNotification = [this] { ++notifications; };
    }
};
} // namespace

// Three outcomes are told apart: refused (false), accepted with a change (true, one step of both
// revisions, one notification) and accepted without a change (true, no step). lfo2 may modulate
// lfo1-rate, but lfo1 may not.
TEST (ModulationMatrix, RouteAmountRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* source;
        const char* destination;
        float amount;
        bool accepted;
        // Compared exactly below, which works because 0, 0.5 and 1 have exact float values.
        float stored;
        bool bumps;
    } cases[] = {
        { "lfo1", "lfo1-rate", 0.5f, false, 0.0f, false }, // self-modulation
        { "lfo2", "lfo1-rate", 0.5f, true, 0.5f, true },
        { "lfo6", "lfo6-amount", 0.5f, false, 0.0f, false },
        { "macro3", "macro3", 0.5f, false, 0.0f, false },
        { "macro2", "macro3", 0.5f, true, 0.5f, true },
        { "modenv1", "modenv1-attack", 0.5f, false, 0.0f, false },
        { "modenv4", "modenv4-release", 0.5f, false, 0.0f, false },
        { "track2", "track2-level", 0.5f, false, 0.0f, false },
        { "track1", "track2-level", 0.5f, true, 0.5f, true },
        { "velocity", "filter1-cutoff", 2.0f, true, 1.0f, true }, // clamped
        { "velocity", "filter1-cutoff", -3.0f, true, -1.0f, true },
        { "velocity", "filter1-cutoff", 5.0e-7f, true, 0.0f, false }, // snaps to the stored 0
        { "velocity", "filter1-cutoff", 0.0f, true, 0.0f, false },
        { "nosuch", "filter1-cutoff", 0.5f, false, 0.0f, false },
        { "velocity", "nosuch", 0.5f, false, 0.0f, false },
        { "velocity", "filter1-cutoff", nan, false, 0.0f, false }, // non-finite refused
    };

    for (const auto& c : cases)
    {
        // A new matrix for each row means the previous amount is 0. On a shared one, the clamped
        // 1.0 of an earlier row would turn the row that sets 0 into a real change.
        CountingMatrix m;
        const auto before = revisionsOf (m);
        EXPECT_EQ (m.setRouteAmount (c.source, c.destination, c.amount), c.accepted)
            << c.source << " " << c.destination;
        EXPECT_EQ (m.getRouteAmount (c.source, c.destination), c.stored) << c.source << " " << c.destination;
        const auto after = revisionsOf (m);
        EXPECT_EQ (after.matrix - before.matrix, c.bumps ? 1u : 0u) << c.source << " " << c.destination;
        EXPECT_EQ (after.state - before.state, c.bumps ? 1u : 0u);
        EXPECT_EQ (m.notifications, c.bumps ? 1 : 0);
    }
}

// Setting what is already stored succeeds but moves no revision. This matters because the router
// recompiles when the matrix revision steps, so a control that repeats its value would otherwise
// cause needless compiles.
TEST (ModulationMatrix, UnchangedValuesLeaveRevisionsAlone)
{
    CountingMatrix m;
    ASSERT_TRUE (m.setRouteAmount ("lfo1", "filter1-cutoff", 0.4f));
    ASSERT_TRUE (m.setRouteShape ("lfo1", "filter1-cutoff", { 0.1f, 0.9f, 0.3f, 12 }));
    ASSERT_TRUE (m.setRouteBypassed ("lfo1", "filter1-cutoff", true));
    ASSERT_TRUE (m.setSourceBypassed ("lfo1", true));
    // Taken after the four edits above, whose own steps don't count here.
    const auto before = revisionsOf (m);
    const int notified = m.notifications;

    // Floats near 0.4 lie about 3.0e-8 apart, so this amount is a different number, some 17 steps
    // away. It has to be matched with a tolerance, not by equality.
    EXPECT_TRUE (m.setRouteAmount ("lfo1", "filter1-cutoff", 0.4f + 5.0e-7f));
    EXPECT_TRUE (m.setRouteShape ("lfo1", "filter1-cutoff", { 0.1f, 0.9f, 0.3f, 12 }));
    EXPECT_TRUE (m.setRouteBypassed ("lfo1", "filter1-cutoff", true));
    EXPECT_TRUE (m.setSourceBypassed ("lfo1", true));

    EXPECT_EQ (revisionsOf (m).matrix, before.matrix);
    EXPECT_EQ (revisionsOf (m).state, before.state);
    EXPECT_EQ (m.notifications, notified);
    // EXPECT_FLOAT_EQ allows four float steps, about 1.2e-7 here, so it would fail if the nudged
    // amount had replaced the stored one.
    EXPECT_FLOAT_EQ (m.getRouteAmount ("lfo1", "filter1-cutoff"), 0.4f);
}

// A shape is corrected rather than refused: the call returns true, min, max and curve are clamped
// to 0..1, and an unusable via becomes -1. The cell's amount is still 0, so a shape is kept
// without a route.
TEST (ModulationMatrix, RouteShapeClampsAndRefusesOwnVia)
{
    const struct
    {
        RouteShape given;
        RouteShape stored;
    } cases[] = {
        { { -1.0f, 2.0f, 1.5f, 5 }, { 0.0f, 1.0f, 1.0f, 5 } },
        { { 0.8f, 0.2f, 0.5f, 11 }, { 0.8f, 0.2f, 0.5f, 11 } }, // min above max runs downwards
        { { 0.0f, 1.0f, 0.5f, 4 }, { 0.0f, 1.0f, 0.5f, -1 } },  // lfo1 is the route's own source
        { { 0.0f, 1.0f, 0.5f, 52 }, { 0.0f, 1.0f, 0.5f, -1 } },
        { { 0.0f, 1.0f, 0.5f, -7 }, { 0.0f, 1.0f, 0.5f, -1 } },
    };
    for (const auto& c : cases)
    {
        ModulationMatrix m;
        EXPECT_TRUE (m.setRouteShape ("lfo1", "osc1-level", c.given));
        const auto s = m.getRouteShape ("lfo1", "osc1-level");
        EXPECT_EQ (s.min, c.stored.min);
        EXPECT_EQ (s.max, c.stored.max);
        EXPECT_EQ (s.curve, c.stored.curve);
        EXPECT_EQ (s.via, c.stored.via);
    }

    ModulationMatrix m;
    // An unknown destination does fail, and reading it gives the default shape, which leaves
    // values as they are.
    EXPECT_FALSE (m.setRouteShape ("lfo1", "nosuch", {}));
    const auto unknown = m.getRouteShape ("lfo1", "nosuch");
    EXPECT_EQ (unknown.min, 0.0f);
    EXPECT_EQ (unknown.max, 1.0f);
    EXPECT_EQ (unknown.curve, 0.5f);
    EXPECT_EQ (unknown.via, -1);
}

// The list replaces the whole set: cc2 is lifted because the list doesn't name it. Ids are
// trimmed, and empty or unknown ones are skipped without failing the call.
TEST (ModulationMatrix, BypassedSourcesAreSetExactly)
{
    CountingMatrix m;
    ASSERT_TRUE (m.setSourceBypassed ("cc2", true));
    const auto before = revisionsOf (m);
    const int notified = m.notifications;

    EXPECT_TRUE (m.setBypassedSources ({ " macro3 ", "", "nosuch", "lfo1" }));
    EXPECT_EQ (m.getBypassedSources(), juce::StringArray ({ "lfo1", "macro3" })); // matrix order
    EXPECT_FALSE (m.isSourceBypassed ("cc2"));
    // Three sources change state here, cc2 off and lfo1 and macro3 on, but the batch counts as one
    // step.
    EXPECT_EQ (revisionsOf (m).matrix, before.matrix + 1);
    EXPECT_EQ (revisionsOf (m).state, before.state + 1);
    EXPECT_EQ (m.notifications, notified); // the state reader's path tells no host

    EXPECT_TRUE (m.setBypassedSources ({ "lfo1", "macro3" }));
    EXPECT_EQ (revisionsOf (m).matrix, before.matrix + 1);

    // Calls for a single source or route are stricter than the list and return false for an
    // unknown id.
    EXPECT_FALSE (m.setSourceBypassed ("nosuch", true));
    EXPECT_FALSE (m.isSourceBypassed ("nosuch"));
    EXPECT_FALSE (m.setRouteBypassed ("lfo1", "nosuch", true));
}

TEST (ModulationMatrix, RouteListsPerSource)
{
    ModulationMatrix m;
    m.setRouteAmount ("lfo3", "osc2-pitch", 0.5f);
    m.setRouteAmount ("lfo3", "pitch", -0.25f);
    m.setRouteAmount ("lfo3", "level", 0.001f);

    EXPECT_EQ (m.getRouteDestinations (6), (std::vector<int> { 0, 5, 26 }));
    EXPECT_EQ (m.countRoutesFromSource (6), 3);
    EXPECT_EQ (m.countRoutesFromSource ("lfo3"), 3);
    EXPECT_EQ (m.countRoutesFromSource ("nosuch"), 0);
    EXPECT_EQ (m.countRoutesFromSource (52), 0);
    EXPECT_TRUE (m.getRouteDestinations (-1).empty());
}

// Amount, shape and bypass belong to one cell and have to travel together when effect slots change
// places.
TEST (ModulationMatrix, MovingEffectSlotsCarriesWholeCells)
{
    CountingMatrix m;
    // The two slots use different parameters, 3 and 40, so a move that lost the offset within the
    // slot would show.
    const auto slot0 = juce::String (modDestinationIds()[fxDestinationIndex (0, 3)]);
    const auto slot1 = juce::String (modDestinationIds()[fxDestinationIndex (1, 40)]);
    m.setRouteAmount ("macro1", slot0, 0.7f);
    m.setRouteShape ("macro1", slot0, { 0.2f, 0.6f, 0.9f, 4 });
    m.setRouteBypassed ("macro1", slot0, true);
    m.setRouteAmount ("lfo2", slot1, -0.3f);
    m.setRouteAmount ("lfo2", modDestinationIds()[fxDestinationIndex (2, 5)], 0.9f);
    const auto before = revisionsOf (m);
    const int notified = m.notifications;

    // Swaps slots 0 and 1 while slot 2 stays as the control. Both swapped slots hold routes, so
    // the contents of one must survive the writing of the other.
    m.moveFxSlotRoutes ({ 1, 0, 2, 3, 4, 5 });

    const auto moved0 = juce::String (modDestinationIds()[fxDestinationIndex (1, 3)]);
    const auto moved1 = juce::String (modDestinationIds()[fxDestinationIndex (0, 40)]);
    EXPECT_FLOAT_EQ (m.getRouteAmount ("macro1", moved0), 0.7f);
    EXPECT_TRUE (m.isRouteBypassed ("macro1", moved0));
    EXPECT_EQ (m.getRouteShape ("macro1", moved0), (RouteShape { 0.2f, 0.6f, 0.9f, 4 }));
    // The vacated cell returns to amount 0 and loses its bypass.
    EXPECT_FLOAT_EQ (m.getRouteAmount ("macro1", slot0), 0.0f);
    EXPECT_FALSE (m.isRouteBypassed ("macro1", slot0));
    EXPECT_FLOAT_EQ (m.getRouteAmount ("lfo2", moved1), -0.3f);
    EXPECT_FLOAT_EQ (m.getRouteAmount ("lfo2", slot1), 0.0f);
    EXPECT_FLOAT_EQ (m.getRouteAmount ("lfo2", modDestinationIds()[fxDestinationIndex (2, 5)]), 0.9f);

    EXPECT_EQ (revisionsOf (m).matrix, before.matrix + 1);
    EXPECT_EQ (revisionsOf (m).state, before.state + 1);
    EXPECT_EQ (m.notifications, notified + 1);

    // An order that leaves the slots in place is no change and moves no revision.
    m.moveFxSlotRoutes ({ 0, 1, 2, 3, 4, 5 });
    m.moveFxSlotRoutes ({ 0, 9, 2, 3, 4, 5 }); // an out-of-range entry moves nothing
    EXPECT_EQ (revisionsOf (m).matrix, before.matrix + 1);
}

// params is declared before the matrix so that it outlives it, as the matrix goes on reading the
// bound switches.
TEST (ModulationMatrix, PolarityFollowsBoundSwitches)
{
    test::ParameterState params;
    ModulationMatrix m;

    // Unbound: the default table, except that lanes count as unipolar.
    const struct
    {
        int source;
        bool bipolar;
    } unbound[] = { { 0, false },  { 4, true },   { 9, true },   { 15, false }, { 29, true }, { 47, true },
                    { 48, false }, { 51, false }, { 11, false }, { -1, false }, { 52, false } };
    for (const auto& c : unbound)
        EXPECT_EQ (m.isSourceBipolar (c.source), c.bipolar) << c.source;

    // Switches come in two senses: those of LFOs and tracks select unipolar, those of macros and
    // lanes select bipolar. Off therefore means bipolar for lfo1 but unipolar for macro1.
    m.setPolaritySwitches (PolaritySwitches::bind (params.state));
    EXPECT_TRUE (m.isSourceBipolar (4));   // "lfo1-unipolar" off
    EXPECT_FALSE (m.isSourceBipolar (15)); // "macro1-bipolar" off
    EXPECT_FALSE (m.isSourceBipolar (48)); // "lane1-bipolar" off

    // Set without binding again, so the answers below must come from the live parameters.
    params.set ("lfo1-unipolar", 1.0f);
    params.set ("macro1-bipolar", 1.0f);
    params.set ("track4-unipolar", 1.0f);
    params.set ("lane2-bipolar", 1.0f);
    EXPECT_FALSE (m.isSourceBipolar (4));
    EXPECT_TRUE (m.isSourceBipolar (5));
    EXPECT_TRUE (m.isSourceBipolar (15));
    EXPECT_FALSE (m.isSourceBipolar (32));
    EXPECT_TRUE (m.isSourceBipolar (49));
    EXPECT_TRUE (m.isSourceBipolar (47)); // no switch: default

    EXPECT_TRUE (ModulationMatrix::isPolaritySwitchId ("lfo3-unipolar"));
    EXPECT_TRUE (ModulationMatrix::isPolaritySwitchId ("macro8-bipolar"));
    EXPECT_FALSE (ModulationMatrix::isPolaritySwitchId ("lfo3-rate"));
}

// The value of largest magnitude is held, with its sign, until it is taken.
TEST (ModulationMatrix, DisplayPeaksAreTakenOnce)
{
    ModulationMatrix m;
    const int d = 10;
    m.modulationOffsets()[d].store (-0.8f);
    m.offerDisplayPeak (d, -0.8f);
    // The offset moves on before anyone reads it; without the held peak, -0.8 would be lost to the
    // display.
    m.modulationOffsets()[d].store (0.3f);
    m.voiceDisplayModulation()[d].store (0.1f);
    m.offerDisplayPeak (d, 0.4f); // smaller magnitude: the peak stays

    EXPECT_FLOAT_EQ (m.takeDisplayValue (d), -0.8f);
    EXPECT_FLOAT_EQ (m.takeDisplayValue (d), 0.4f); // nothing pending: offset plus voice display
    EXPECT_FLOAT_EQ (m.getModulatedValue ("filter1-cutoff"), 0.4f);
    EXPECT_FLOAT_EQ (m.getDisplayValue (d), 0.4f);
    EXPECT_EQ (m.takeDisplayValue (numModDestinations), 0.0f);
    EXPECT_EQ (m.takeDisplayValue (-1), 0.0f);
    EXPECT_EQ (m.getDisplayValue (-1), 0.0f);
    EXPECT_EQ (m.getModulatedValue ("nosuch"), 0.0f);
}

// Display changes must not look like edits, or the router would recompile for them.
TEST (ModulationMatrix, DisplayRevisionIsSeparate)
{
    ModulationMatrix m;
    const auto before = revisionsOf (m);
    m.bumpDisplayRevision();
    m.bumpDisplayRevision();
    EXPECT_EQ (m.getDisplayRevision(), 2u);
    EXPECT_EQ (revisionsOf (m).matrix, before.matrix);
    EXPECT_EQ (revisionsOf (m).state, before.state);
}

TEST (ModulationMatrix, ResetRestoresDefaults)
{
    ModulationMatrix m;
    m.setRouteAmount ("lfo1", "pitch", 0.5f);
    m.setRouteShape ("lfo1", "pitch", { 0.3f, 0.4f, 0.1f, 11 });
    m.setRouteBypassed ("lfo1", "pitch", true);
    m.setSourceBypassed ("macro1", true);
    m.publishSourceValue (4, 0.7f);

    // Clears more than the cells: the source bypass and the published source value go back to
    // their defaults too.
    m.resetCells();
    EXPECT_EQ (m.getRouteAmount ("lfo1", "pitch"), 0.0f);
    EXPECT_EQ (m.getRouteShape ("lfo1", "pitch"), RouteShape {});
    EXPECT_FALSE (m.isRouteBypassed ("lfo1", "pitch"));
    EXPECT_FALSE (m.isSourceBypassed ("macro1"));
    EXPECT_EQ (m.getSourceValue ("lfo1"), 0.0f);
}
} // namespace vantorel
