/*
 * Checks how the modulation graph turns text, editor calls and older parameters into one ordered
 * list of directed routes between modules. Most tests load a Graph through parse, add,
 * buildFromLegacyParams or readFromState and read it back with toString, whose from:to:amount
 * entries joined by semicolons show both the routes and their order. Others ask the graph which
 * modules reach one another, which are fed and heard, and which keys and parameter ids belong to a
 * module. The on/off flags of the modules are kept apart from the routes and can change without
 * them.
 */
#include "engine/modulation/Graph.h"

#include "ParameterStateFixture.h"

#include <gtest/gtest.h>

namespace vantorel
{
TEST (Graph, ParsingReportsEachRefusedEntry)
{
    // A refused entry does not stop the parse: in "osc1:flt1;;sub:out:1" the empty middle piece is
    // reported and both outer routes are kept. On a repeated pair the first one wins, so the
    // amount stays 0.5 and the later 0.2 is dropped.
    const struct
    {
        const char* text;
        const char* routes; // toString() after parsing
        // Expected messages in order, word for word. An entry yields one message at most: both
        // keys of "nowhere:also" are unknown, but just the source is named. Clamped, defaulted or
        // half-read amounts yield none.
        juce::StringArray problems;
    } cases[] = {
        { "", "", {} },
        { "osc1:flt1", "osc1:flt1:0.3400", {} },
        { "osc1:flt1:0.5;osc1:flt1:0.2",
          "osc1:flt1:0.5000",
          { "\"osc1:flt1:0.2\" repeats a route already made" } },
        { "osc1:osc1", "", { "\"osc1:osc1\" routes a module into itself" } },
        { "lfo1:flt1:0.5", "", { "\"lfo1:flt1:0.5\" names an unknown source key" } },
        { "osc1:nowhere", "", { "\"osc1:nowhere\" names an unknown destination key" } },
        { "nowhere:also", "", { "\"nowhere:also\" names an unknown source key" } },
        { "osc1", "", { "\"osc1\" is not from:to[:amount]" } },
        { "osc1:flt1;;sub:out:1", "osc1:flt1:0.3400;sub:out:1.0000", { "\"\" is not from:to[:amount]" } },
        { "nse2:fxa:0.25x", "nse2:fxa:0.2500", {} },      // the leading number counts
        { "nse2:fxa:x", "nse2:fxa:0.0000", {} },          // no number reads as 0
        { "flt1:mflt:0.5:junk", "flt1:mflt:0.5000", {} }, // parts after the amount are ignored
        // Amounts from outside are kept to 0..1; non-finite ones take the default.
        { "osc1:flt1:7", "osc1:flt1:1.0000", {} },
        { "osc1:flt1:-2", "osc1:flt1:0.0000", {} },
        { "osc1:flt1:nan", "osc1:flt1:0.3400", {} },
        { "osc1:flt1:-inf", "osc1:flt1:0.3400", {} },
        { "osc1:flt1:1e999", "osc1:flt1:0.3400", {} },
    };

    for (const auto& c : cases)
    {
        Graph g;
        juce::StringArray problems;
        g.parse (c.text, &problems);
        EXPECT_EQ (g.toString(), juce::String (c.routes)) << c.text;
        EXPECT_EQ (problems, c.problems) << c.text;
    }
}

TEST (Graph, TheNinetySeventhRouteIsRefused)
{
    juce::StringArray pieces;
    // Self routes and repeats are left out because parse refuses those for other reasons, and then
    // the limit would not be what is tested.
    for (int from = 0; from < numGraphModules && pieces.size() < 97; ++from)
        for (int to = 0; to < numGraphModules && pieces.size() < 97; ++to)
            if (from != to)
                pieces.add (Graph::nodeKey (from) + ":" + Graph::nodeKey (to));

    Graph g;
    juce::StringArray problems;
    g.parse (pieces.joinIntoString (";"), &problems);
    EXPECT_EQ ((int) g.getRoutes().size(), maxGraphRoutes);
    // Counting from 0, pieces[96] is the 97th entry. The 96 before it fill the graph and stay in
    // place.
    EXPECT_EQ (problems, juce::StringArray (
                             { "\"" + pieces[96] + "\" was refused by Graph::add (route limit reached)" }));
}

TEST (Graph, EditorGraphsRoundTrip)
{
    Graph g;
    EXPECT_TRUE (g.add (moduleOsc1, moduleFilter1, 0.34f));
    EXPECT_TRUE (g.add (moduleFilter2, moduleFilter1, 0.34f));
    EXPECT_TRUE (g.add (moduleSub, moduleOut, 0.34f));
    EXPECT_TRUE (g.add (moduleMasterFilter, moduleOut, 0.34f));
    // Amounts and removals address a route by its position in the list, here 0 for osc1:flt1 up to
    // 3 for mflt:out.
    g.setAmount (0, 0.1234f);
    g.setAmount (1, 1.5f);  // clamped
    g.setAmount (2, -0.5f); // clamped
    g.setAmount (9, 0.5f);  // ignored
    g.remove (3);
    g.remove (7); // ignored

    const auto text = g.toString();
    // Amounts are written with four decimals, so 0.1234 survives the round trip; a value with
    // finer digits would come back rounded.
    EXPECT_EQ (text, "osc1:flt1:0.1234;flt2:flt1:1.0000;sub:out:0.0000");

    Graph back;
    juce::StringArray problems;
    back.parse (text, &problems);
    EXPECT_TRUE (problems.isEmpty());
    EXPECT_EQ (back.toString(), text);
}

TEST (Graph, AddRefusesBadRoutes)
{
    Graph g;
    EXPECT_FALSE (g.add (-1, 3, 0.5f));
    EXPECT_FALSE (g.add (3, 15, 0.5f));
    EXPECT_FALSE (g.add (4, 4, 0.5f));
    // Unlike parse and setAmount, add does not bring the amount into 0..1. The refused calls above
    // leave nothing behind, so this route lands at position 0.
    EXPECT_TRUE (g.add (4, 7, 2.5f));
    EXPECT_EQ (g.getRoutes()[0].amount, 2.5f); // stored as given
    EXPECT_FALSE (g.add (4, 7, 0.5f));
    EXPECT_TRUE (g.add (7, 4, 0.5f)); // the reverse pair is another route
}

TEST (Graph, ReachAndLiveModules)
{
    Graph g;
    g.add (moduleOsc1, moduleFilter1, 0.3f);
    g.add (moduleFilter1, moduleFxSerial, 0.3f);
    g.add (moduleFxSerial, moduleOut, 0.3f);
    g.add (moduleOsc2, moduleFilter2, 0.3f); // never reaches the output
    g.add (moduleFxBusA, moduleOut, 0.3f);   // heard but fed by nothing

    EXPECT_TRUE (g.reaches (moduleOsc1, moduleOut));
    // A module reaches itself without needing a route.
    EXPECT_TRUE (g.reaches (moduleFilter2, moduleFilter2));
    EXPECT_FALSE (g.reaches (moduleOut, moduleOsc1));
    EXPECT_FALSE (g.reaches (moduleOsc2, moduleOut));

    bool fed[numGraphModules], heard[numGraphModules];
    // Fills one flag per module in each array. A module is fed when a source that is on leads to
    // it, and heard when it leads to the output; flt2 is fed by osc2 but goes nowhere, so the two
    // can differ.
    g.liveModules (fed, heard);
    EXPECT_TRUE (fed[moduleOsc1] && heard[moduleOsc1]);
    EXPECT_TRUE (fed[moduleFilter1] && heard[moduleFilter1]);
    EXPECT_TRUE (fed[moduleFilter2]);
    EXPECT_FALSE (heard[moduleFilter2]);
    EXPECT_TRUE (heard[moduleFxBusA]);
    EXPECT_FALSE (fed[moduleFxBusA]);
    EXPECT_TRUE (fed[moduleSub]); // a source that is on feeds itself
    EXPECT_FALSE (heard[moduleSub]);

    g.setModuleOff (moduleOsc1, true);
    g.liveModules (fed, heard);
    EXPECT_FALSE (fed[moduleOsc1]);
    // Osc 1 was the one source with a path to the output: osc2 ends at flt2 and bus A has no
    // input.
    EXPECT_FALSE (fed[moduleOut]);
}

TEST (Graph, NamesAndLegacyIds)
{
    EXPECT_EQ (Graph::nodeIndex ("fxser"), moduleFxSerial);
    EXPECT_EQ (Graph::nodeIndex ("FXSER"), -1);
    EXPECT_EQ (Graph::nodeDisplayName (moduleMasterFilter), "M.FLT");
    EXPECT_EQ (Graph::nodeKey (15), "");
    // Graph keys and parameter ids are spelled differently: nse1 is switched by "noise-on", and
    // the first noise and first filter have no number in their switch ids.
    EXPECT_EQ (Graph::moduleEnableParam (moduleNoise1), "noise-on");
    EXPECT_EQ (Graph::moduleEnableParam (moduleFilter1), "filter-on");
    EXPECT_EQ (Graph::moduleEnableParam (moduleOut), "");

    EXPECT_EQ (Graph::legacyParamId (moduleOsc1, moduleFxBusA), "osc1-fx-send-a");
    EXPECT_EQ (Graph::legacyParamId (moduleNoise2, moduleFxBusB), "noise2-fx-send-b");
    EXPECT_EQ (Graph::legacyParamId (moduleOsc1, moduleFilter1), "route-osc1-f1");
    EXPECT_EQ (Graph::legacyParamId (moduleSub, moduleFilter3), "route-sub-f3");
    EXPECT_EQ (Graph::legacyParamId (moduleFilter3, moduleFxBusB), "filter3-fx-send-b");
    // A pair without an older parameter gives an empty id.
    EXPECT_EQ (Graph::legacyParamId (moduleFilter1, moduleOut), "");
    EXPECT_EQ (Graph::legacyParamId (moduleOsc1, moduleFxSerial), "");

    // 7 sources x (2 buses + 3 filters) + 3 filters x 2 buses, in from-then-to order.
    const auto& table = Graph::legacyRouteTable();
    ASSERT_EQ (table.size(), 41u);
    EXPECT_EQ (table.front().id, "route-osc1-f1");
    EXPECT_EQ (table.back().id, "filter3-fx-send-b");
}

TEST (Graph, DefaultGraphFromLegacyParameters)
{
    test::ParameterState params;
    // Zeroing the whole table and the shared send leaves just the routes that are built whatever
    // these values are.
    for (const auto& row : Graph::legacyRouteTable())
    {
        ASSERT_NE (params.state.getParameter (row.id), nullptr) << row.id;
        params.set (row.id, 0.0f);
    }
    params.set ("fx-send", 0.0f);

    Graph g;
    g.buildFromLegacyParams (params.state);
    EXPECT_EQ (g.toString(), "osc1:fxser:0.3400;osc2:fxser:0.3400;osc3:fxser:0.3400;nse1:fxser:0.3400;"
                             "nse2:fxser:0.3400;nse3:fxser:0.3400;sub:fxser:0.3400;flt1:fxser:0.3400;"
                             "flt2:fxser:0.3400;flt3:fxser:0.3400;fxser:mflt:0.3400;fxa:mflt:0.3400;"
                             "fxb:mflt:0.3400;mflt:out:0.3400");

    params.set ("route-osc1-f1", 1.0f);
    params.set ("osc2-fx-send-b", 0.5f);
    params.set ("filter2-fx-send-a", 0.2f);
    params.set ("route-sub-f2", 0.6f);
    params.set ("route-sub-f3", 0.6f); // the sub's filter sends sum past 0.999
    params.set ("fx-send", 0.3f);
    // The rebuild replaces the earlier routes. Rows above zero come first, in table order, each
    // with amount 0.34 whatever its value. Filter sends past 0.999 cost a module its fxser route:
    // osc1 has 1.0 and sub 0.6 + 0.6 = 1.2, while osc2, with 0.5 to a bus, keeps it. A raised
    // fx-send adds fxser:fxa and fxser:fxb.
    g.buildFromLegacyParams (params.state);
    EXPECT_EQ (g.toString(),
               "osc1:flt1:0.3400;osc2:fxb:0.3400;sub:flt2:0.3400;sub:flt3:0.3400;flt2:fxa:0.3400;"
               "osc2:fxser:0.3400;osc3:fxser:0.3400;nse1:fxser:0.3400;nse2:fxser:0.3400;"
               "nse3:fxser:0.3400;flt1:fxser:0.3400;flt2:fxser:0.3400;flt3:fxser:0.3400;"
               "fxser:fxa:0.3400;fxser:fxb:0.3400;fxser:mflt:0.3400;fxa:mflt:0.3400;"
               "fxb:mflt:0.3400;mflt:out:0.3400");
}

TEST (Graph, StateReadingAndModuleSwitches)
{
    test::ParameterState params;
    params.state.state.setProperty (patchGraphId, "osc1:flt1:0.5;flt1:out;osc1:osc1", nullptr);
    params.set ("osc2-on", 0.0f);
    params.set ("filter-on", 1.0f);

    Graph g;
    juce::StringArray problems;
    // The result tells whether module flags changed, not whether entries were refused; the self
    // route shows up in problems alone.
    EXPECT_TRUE (g.readFromState (params.state, &problems)); // module flags changed from all on
    EXPECT_EQ (g.toString(), "osc1:flt1:0.5000;flt1:out:0.3400");
    EXPECT_EQ (problems.size(), 1);
    EXPECT_TRUE (g.isModuleOff (moduleOsc2));
    EXPECT_FALSE (g.isModuleOff (moduleFilter1));
    // The output has no switch parameter and -1 is no module, so neither counts as off.
    EXPECT_FALSE (g.isModuleOff (moduleOut));
    EXPECT_FALSE (g.isModuleOff (-1));

    EXPECT_FALSE (g.refreshModuleStates (params.state));
    params.set ("osc2-on", 1.0f);
    EXPECT_TRUE (g.refreshModuleStates (params.state));
    EXPECT_FALSE (g.isModuleOff (moduleOsc2));
}
} // namespace vantorel
