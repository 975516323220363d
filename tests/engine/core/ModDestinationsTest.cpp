/*
 * Checks that destination numbers held as constants or arrays agree with the positions that
 * modDestinationIndex finds for the string ids. Single constants go through a table, and grouped
 * destinations are looped over with their ids listed or built from a number. A destination
 * inserted into or moved within the table shifts later positions, which shows up here as a
 * mismatch.
 */
#include "engine/core/ModDestinations.h"
#include "engine/modulation/ModIds.h"

#include <gtest/gtest.h>

namespace vantorel
{
// Every destination the engine reads by number sits at its id's position in the table.
TEST (ModDestinations, NamedNumbersMatchTheirIds)
{
    struct Case
    {
        int destination;
        const char* id;
    };
    // The last row pins the end of the table: anything added after "node16-curve" makes
    // numModDestinations - 1 point elsewhere.
    const Case cases[] = {
        { destLevel, "level" },
        { destFxSend, "fx-send" },
        { destFxDuck, "fx-duck" },
        { destFxFeedback, "fx-feedback" },
        { destFxLaneAPan, "fx-lane-a-pan" },
        { destFxLaneBPan, "fx-lane-b-pan" },
        { destMasterFilterCutoff, "filter4-cutoff" },
        { destMasterFilterResonance, "filter4-res" },
        { destMasterFilterMix, "filter4-mix" },
        { destMasterFilterCharacter, "filter4-character" },
        { destMasterFilterAmount, "filter4-amount" },
        { destMacro1, "macro1" },
        { destTracker1Level, "track1-level" },
        { destLfo1Rate, "lfo1-rate" },
        { destLfo1Phase, "lfo1-phase" },
        { destLfo1Delay, "lfo1-delay" },
        { destLfo1Rise, "lfo1-rise" },
        { destLfo1Smooth, "lfo1-smooth" },
        { destLfo1Amount, "lfo1-amount" },
        { firstEnvelopeCurveDestination, "modenv1-curve-attack" },
        { firstNodeLevelDestination, "node1-level" },
        { firstNodeCurveDestination, "node1-curve" },
        { numModDestinations - 1, "node16-curve" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (modDestinationIndex (c.id), c.destination) << c.id;

    // The order is part of the check: destSourcePans alternates oscillator and noise, with the sub
    // last.
    const char* const sourcePans[] = { "osc1-route-pan",   "noise-route-pan",  "osc2-route-pan", "noise2-route-pan",
                                       "osc3-route-pan",   "noise3-route-pan", "sub-route-pan" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (modDestinationIndex (sourcePans[i]), destSourcePans[i]) << sourcePans[i];
    // Ids count from 1 and the arrays from 0, hence j + 1 here and e + 1 below.
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (modDestinationIndex ("filter" + juce::String (j + 1) + "-out-pan"), destFilterOutputPans[j]);
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ (modDestinationIndex ("modenv" + juce::String (e + 1) + "-attack"), destModEnvelopeAttacks[e]);
    // Two routes to one destination: the id built from slot, effect and parameter, and the number
    // computed from the slot and the effect's offset plus the parameter.
    EXPECT_EQ (modDestinationIndex (fxSlotParamId (2, fxDrive, 1)), fxDestinationIndex (2, fxParamOffset (fxDrive) + 1));
}
} // namespace vantorel
