/*
 * Exercises the patch routing page through its buttons, wires and right clicks, and checks that
 * four things stay in step: the page's own graph, the graph text in the parameter state, the
 * processor's signal graph and the older route parameters. Edits on the page write through at
 * once. Changes from outside, to the text or to a parameter, reach the page when a test calls
 * timerCallback or refreshFromModel by hand. Most tests begin with button (0), which clears the
 * graph, so that routes and their geometry start from a known state.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/PatchRoutingPage.h"
#include "ui/routing/RoutingBridge.h"

namespace vantorel
{
namespace
{
struct PatchPage : test::RoutingTest
{
    void SetUp() override
    {
        RoutingTest::SetUp();
        page = std::make_unique<PatchRoutingPage> (*processor);
        page->setSize (964, 228);
    }

    // The graph text as stored with the sound: from:to:amount entries joined by semicolons, empty
    // when there are no routes.
    juce::String stateText() { return processor->getParameterState().state.getProperty (patchGraphId).toString(); }
    float value (const juce::String& id) { return processor->getParameterState().getParameter (id)->getValue(); }
    void set (const juce::String& id, float v)
    {
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (v);
    }

    void press (juce::Point<float> at, bool right = false)
    {
        const auto mods = juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier
                                                    : juce::ModifierKeys::leftButtonModifier);
        page->mouseDown (test::mouseEventAt (*page, at, mods));
        page->mouseUp (test::mouseEventAt (*page, at, {}, at));
    }
    // Buttons are numbered from the right: 0 clears, 1 to 4 load templates, 5 undoes and 6 redoes.
    void button (int b) { press (page->getButton (b).getCentre()); }

    // A completed drag from one module's centre to another's asks for a route, which starts at
    // amount 0.34. The page may refuse it.
    void wire (int from, int to)
    {
        const auto a = page->getModule (from).bounds.getCentre(), b = page->getModule (to).bounds.getCentre();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        page->mouseDown (test::mouseEventAt (*page, a, mods));
        page->mouseDrag (test::mouseEventAt (*page, b, mods, a));
        page->mouseUp (test::mouseEventAt (*page, b, {}, a));
    }

    std::unique_ptr<PatchRoutingPage> page;
};

TEST_F (PatchPage, LaysOutTheDesignCanvas)
{
    auto near = [] (juce::Rectangle<float> r, float x, float y, float w, float h) {
        return std::abs (r.getX() - x) < 0.01f && std::abs (r.getY() - y) < 0.01f && std::abs (r.getWidth() - w) < 0.01f
               && std::abs (r.getHeight() - h) < 0.01f;
    };
    // The columns start at 22, 240, 458 and 676, 218 px apart. The output column ends at 870 + 72
    // = 942, which leaves the same 22 px on the right as on the left.
    EXPECT_TRUE (near (page->getModule (moduleOsc1).bounds, 22, 35.5f, 96, 19));
    EXPECT_TRUE (near (page->getModule (moduleSub).bounds, 22, 143.5f, 96, 19));
    EXPECT_TRUE (near (page->getModule (moduleFilter2).bounds, 240, 80.5f, 96, 19));
    EXPECT_TRUE (near (page->getModule (moduleFxBusB).bounds, 458, 116.5f, 96, 19));
    EXPECT_TRUE (near (page->getModule (moduleMasterFilter).bounds, 676, 80.5f, 72, 19));
    EXPECT_TRUE (near (page->getModule (moduleOut).bounds, 870, 80.5f, 72, 19));
    EXPECT_NEAR (page->getButton (0).getX(), 917.0f, 0.01f);
    EXPECT_NEAR (page->getButton (0).getRight(), 958.0f, 0.01f);
    EXPECT_NEAR (page->getButton (1).getX(), 861.2f, 0.01f);
    EXPECT_NEAR (page->getButton (5).getX(), 659.0f, 0.01f);
    EXPECT_NEAR (page->getButton (5).getRight(), 694.6f, 0.01f);
    EXPECT_NEAR (page->getButton (6).getX(), 619.4f, 0.01f);
    EXPECT_NEAR (page->getButton (6).getY(), 211.5f, 0.01f);

    // One skip route: up at 133, along lane 31, down at 443, label at (288, 31).
    button (0);
    wire (moduleOsc1, moduleFxSerial);
    ASSERT_EQ (page->getRouteGeometry().size(), 1u);
    // Osc1 ends at 22 + 96 = 118, so the rise at 133 stands 15 px clear of it, and the drop at 443
    // is 15 px short of the column at 458. The label sits halfway: (133 + 443) / 2 = 288.
    const auto& skip = page->getRouteGeometry()[0];
    EXPECT_EQ (skip.kind, PatchRoutingPage::RouteKind::skipAhead);
    EXPECT_NEAR (skip.label.x, 288.0f, 0.01f);
    EXPECT_NEAR (skip.label.y, 31.0f, 0.01f);
    bool atUp = false, atDown = false;
    for (const auto& p : skip.points)
    {
        // Only points between the lane at y 31 and osc1's centre line at 35.5 + 9.5 = 45 count, so
        // a point on the lane itself cannot pass for the vertical leg.
        atUp = atUp || (std::abs (p.x - 133.0f) < 0.01f && p.y > 36.0f && p.y < 45.0f);
        atDown = atDown || (std::abs (p.x - 443.0f) < 0.01f && p.y > 36.0f && p.y < 54.0f);
    }
    EXPECT_TRUE (atUp);
    EXPECT_TRUE (atDown);
}

TEST_F (PatchPage, TemplatesWriteTheirGraphTextAndTheSoundFollows)
{
    const juce::String cascade = "osc1:flt1:0.3400;osc2:flt2:0.3400;osc3:flt3:0.3400;nse3:flt3:0.3400;"
                                 "flt1:flt3:0.3400;flt2:flt3:0.3400;flt3:fxser:0.3400;fxser:mflt:0.3400;"
                                 "fxa:flt1:0.3400;mflt:out:0.3400";
    const juce::String series = "osc1:flt1:0.3400;osc2:flt1:0.3400;osc3:flt1:0.3400;nse1:flt1:0.3400;"
                                "flt1:flt2:0.3400;flt2:flt3:0.3400;flt3:fxser:0.3400;fxser:mflt:0.3400;mflt:out:0.3400";
    button (1);
    EXPECT_EQ (stateText(), cascade);
    EXPECT_EQ (processor->getSignalGraph().toString(), cascade);
    EXPECT_EQ (test::savedState (*processor)->toString().contains ("flt1:flt3:0.3400"), true);
    button (3);
    EXPECT_EQ (stateText(), series);
    button (0);
    EXPECT_TRUE (stateText().isEmpty());
    EXPECT_TRUE (processor->getSignalGraph().getRoutes().empty());

    // The older parameters follow: a template with osc1 -> flt1 sets its route parameter.
    button (4);
    EXPECT_GT (value ("route-osc1-f1"), 0.0f);
    EXPECT_EQ (value ("route-osc2-f1"), 0.0f);

    // Rendered: a held note is heard through PARALLEL and silent with CLEAR.
    processor->setNonRealtime (true); // wavetables are built at once offline
    processor->prepareToPlay (48000.0, 512);
    auto render = [&] {
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        // Twelve blocks of 512 at 48 kHz are 128 ms. The first five, about 53 ms, are not
        // measured, so the start of the note and what lingers from a graph change do not count.
        for (int block = 0; block < 12; ++block)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            processor->processBlock (buffer, midi);
            if (block > 4)
                peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
        }
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        // Forty more blocks, about 427 ms, let the note die away before the next call. The
        // note-off goes out with the first block only.
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            processor->processBlock (buffer, off);
            off.clear();
        }
        return peak;
    };
    EXPECT_GT (render(), 0.001f);
    button (0);
    EXPECT_LT (render(), 1.0e-5f);
}

TEST_F (PatchPage, UndoAndRedoMoveWholeRouteLists)
{
    button (0);
    wire (moduleOsc2, moduleFilter2);
    const auto before = stateText();
    button (2);
    const auto split = stateText();
    button (5);
    EXPECT_EQ (stateText(), before);
    EXPECT_EQ (page->redoDepth(), 1u);
    button (6);
    EXPECT_EQ (stateText(), split);
    EXPECT_EQ (page->redoDepth(), 0u);

    // The two templates alternate so that no click repeats the graph before it. The clear, the
    // wire and the split came earlier, and still the depth is held at 50.
    for (int i = 0; i < 51; ++i)
        button (i % 2 == 0 ? 3 : 4);
    EXPECT_EQ (page->undoDepth(), 50u);

    // An outside text (a loaded sound) replaces the graph and empties both queues.
    processor->getParameterState().state.setProperty (patchGraphId, "osc1:out:0.5000", nullptr);
    // The property was written past the page, which has to notice it on a tick. Keeping the old
    // steps would let an undo put the former sound's routes into the new one.
    page->timerCallback();
    EXPECT_EQ (page->undoDepth(), 0u);
    EXPECT_EQ (page->getGraph().toString(), "osc1:out:0.5000");
    EXPECT_EQ (processor->getSignalGraph().toString(), "osc1:out:0.5000");
}

TEST_F (PatchPage, WiresAndRightClicksEditGraphAndOlderParameters)
{
    button (0);
    EXPECT_EQ (value ("route-osc2-f1"), 0.0f);
    wire (moduleOsc2, moduleFilter1);
    EXPECT_EQ (stateText(), "osc2:flt1:0.3400");
    EXPECT_EQ (value ("route-osc2-f1"), 1.0f);
    wire (moduleOsc2, moduleOsc2); // onto itself: nothing
    wire (moduleOsc2, moduleFilter1); // existing pair: nothing
    EXPECT_EQ (page->getGraph().getRoutes().size(), 1u);
    // Two steps: the clear and the first wire. The two rejected wires leave none.
    EXPECT_EQ (page->undoDepth(), 2u);

    // A right click on the route deletes it and clears its parameter.
    const auto& points = page->getRouteGeometry()[0].points;
    // The middle sample lies on the line between the modules; on a module the right button would
    // switch it instead.
    press (points[points.size() / 2], true);
    EXPECT_TRUE (page->getGraph().getRoutes().empty());
    EXPECT_EQ (value ("route-osc2-f1"), 0.0f);

    // On a module the right button switches it, not the route beneath, and makes no history.
    const auto undoBefore = page->undoDepth();
    const bool wasOn = value ("osc2-on") > 0.5f;
    press (page->getModule (moduleOsc2).bounds.getCentre(), true);
    EXPECT_NE (value ("osc2-on") > 0.5f, wasOn);
    EXPECT_EQ (page->getGraph().isModuleOff (moduleOsc2), wasOn);
    EXPECT_EQ (page->undoDepth(), undoBefore);
}

TEST_F (PatchPage, ARefusedWireLeavesTheOlderParameterAlone)
{
    button (0);
    // Fill the graph to its 96 routes without osc3 -> flt2.
    Graph full;
    // The loops test the size of the graph, not the number of tries, so pairs that add turns down
    // do not count towards the limit.
    for (int from = 0; from < numGraphModules && full.getRoutes().size() < (size_t) maxGraphRoutes; ++from)
        for (int to = 0; to < numGraphModules && full.getRoutes().size() < (size_t) maxGraphRoutes; ++to)
            if (! (from == moduleOsc3 && to == moduleFilter2))
                full.add (from, to, 0.34f);
    processor->getParameterState().state.setProperty (patchGraphId, full.toString(), nullptr);
    page->timerCallback();
    ASSERT_EQ (page->getGraph().getRoutes().size(), (size_t) maxGraphRoutes);
    // Set after the tick, so a raise by the refused wire would show up against 0. A raised
    // parameter without its route would claim a connection the graph does not have.
    set ("route-osc3-f2", 0.0f);

    wire (moduleOsc3, moduleFilter2);
    EXPECT_EQ (page->getGraph().findRoute (moduleOsc3, moduleFilter2), -1);
    EXPECT_EQ (value ("route-osc3-f2"), 0.0f);
}

TEST_F (PatchPage, AdoptingAnOutsideGraphEndsAnAmountDrag)
{
    button (0);
    wire (moduleFilter2, moduleFilter1);
    wire (moduleFilter1, moduleFilter2); // closes a loop: a feedback route
    const auto& geometry = page->getRouteGeometry();
    ASSERT_EQ (geometry.size(), 2u);
    ASSERT_TRUE (geometry[0].feedback || geometry[1].feedback);
    const int fb = geometry[0].feedback ? 0 : 1;
    // Copied, not referenced: the geometry changes when the outside graph arrives, and the later
    // events still need the old point.
    const auto handle = geometry[(size_t) fb].label;
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    page->mouseDown (test::mouseEventAt (*page, handle, mods));
    EXPECT_EQ (page->getAmountRoute(), fb);
    page->mouseDrag (test::mouseEventAt (*page, handle.translated (-500, 0), mods, handle));
    EXPECT_EQ (page->getGraph().getRoutes()[(size_t) fb].amount, 0.0f);

    // This graph also has two routes, so the old index would still be valid and a drag left
    // running would quietly edit the wrong one.
    processor->getParameterState().state.setProperty (patchGraphId, "osc1:flt1:0.9000;flt1:out:0.2000", nullptr);
    page->timerCallback();
    EXPECT_EQ (page->getAmountRoute(), -1);
    page->mouseDrag (test::mouseEventAt (*page, handle.translated (40, 0), mods, handle));
    page->mouseUp (test::mouseEventAt (*page, handle.translated (40, 0), {}, handle));
    EXPECT_EQ (stateText(), "osc1:flt1:0.9000;flt1:out:0.2000") << "the loaded graph is not edited by the old drag";
}

TEST_F (PatchPage, OpeningNeverChangesTheSoundButRaisedOlderParametersAreAdopted)
{
    button (0);
    wire (moduleOsc1, moduleFilter1);
    // A sound whose older parameter says osc2 -> flt2 while its graph does not have it.
    set ("route-osc2-f2", 1.0f);
    // The text goes in after the parameter, so the two disagree when the page opens. The first
    // tick must take the parameters as they are: adding osc2 -> flt2 here would change a sound
    // merely by viewing it.
    processor->getParameterState().state.setProperty (patchGraphId, "osc1:flt1:0.3400", nullptr);
    const auto graphBefore = processor->getSignalGraph().toString();

    PatchRoutingPage opened (*processor);
    opened.setSize (964, 228);
    opened.timerCallback();
    EXPECT_EQ (stateText(), "osc1:flt1:0.3400");
    EXPECT_EQ (processor->getSignalGraph().toString(), graphBefore);

    // Automation raising an older parameter later makes the route appear at 0.34.
    set ("osc3-fx-send-a", 0.0f);
    // This tick lets the page see the low value first, so that the jump to 1 is a rise between two
    // ticks and not part of what it found on opening.
    opened.timerCallback();
    set ("osc3-fx-send-a", 1.0f);
    opened.timerCallback();
    EXPECT_NE (opened.getGraph().findRoute (moduleOsc3, moduleFxBusA), -1);
    EXPECT_TRUE (stateText().contains ("osc3:fxa:0.3400"));
}

TEST_F (PatchPage, DirectRoutesBalanceTheFilterRoutes)
{
    button (0);
    set ("route-osc1-f1", 0.6f);
    set ("route-osc1-f2", 0.4f);
    set ("route-osc1-f3", 0.0f);
    wire (moduleOsc1, moduleOut);
    // The direct route halves the filter share: 0.6 and 0.4 become 0.3 and 0.2, so the sum drops
    // to 0.5 and the ratio stays at 1.5. Deleting it below brings the sum back to 1.
    EXPECT_NEAR (value ("route-osc1-f1") + value ("route-osc1-f2"), 0.5f, 0.01f);
    EXPECT_NEAR (value ("route-osc1-f1") / value ("route-osc1-f2"), 1.5f, 0.05f);

    press (page->getRouteGeometry()[0].points[3], true);
    EXPECT_NEAR (value ("route-osc1-f1") + value ("route-osc1-f2"), 1.0f, 0.01f);
}

TEST_F (PatchPage, LivenessAndTheBridge)
{
    button (0);
    // With no wires a source is live exactly when it is switched on. The serial effects module
    // needs a feed, and osc1 being live does not mean it reaches the output.
    for (int m = 0; m < numGraphSources; ++m)
        EXPECT_EQ (page->isLive (m), ! page->getGraph().isModuleOff (m));
    EXPECT_FALSE (page->isLive (moduleFxSerial));
    EXPECT_FALSE (page->reachesOutput (moduleOsc1));

    set ("osc2-on", 0.0f);
    page->timerCallback();
    ASSERT_TRUE (page->getGraph().isModuleOff (moduleOsc2));
    wire (moduleOsc1, moduleFilter1);
    wire (moduleFilter1, moduleFxBusA);
    // Completes the chain osc1, flt1, fxa, osc2. Osc2 is switched off but receives a signal, which
    // is enough to be live. This wire runs back to the left, so it is classed as returning.
    wire (moduleFxBusA, moduleOsc2);
    EXPECT_TRUE (page->isLive (moduleOsc2)) << "fed from a live module";
    EXPECT_EQ (page->getRouteGeometry()[2].kind, PatchRoutingPage::RouteKind::returning);

    RoutingBridge bridge (*processor);
    bridge.setSize (1012, 228);
    ASSERT_GE (bridge.getNumPages(), 1);
    EXPECT_NE (dynamic_cast<PatchRoutingPage*> (bridge.getPage (0)), nullptr);
    EXPECT_TRUE (bridge.getPage (0)->isVisible());

    const auto picture = page->createComponentSnapshot (page->getLocalBounds());
    if (const auto* path = std::getenv ("VANTOREL_PATCH_SHOT"))
        juce::PNGImageFormat().writeImageToStream (picture, *juce::File (path).createOutputStream());
}
// A tick with nothing changed must not paint the page whole: the model reports no change, and
// only the flowing routes' dashes move, away from the caption row and the toolbar.
TEST_F (PatchPage, AnIdleTickAsksOnlyForTheFlowingRoutes)
{
    struct Probe : PatchRoutingPage
    {
        using PatchRoutingPage::PatchRoutingPage;
        using PatchRoutingPage::addAnimatedAreas;
        using PatchRoutingPage::refreshFromModel;
    };
    // The first page goes before its replacement is built; make_unique alone would construct the
    // new one while the old still exists on the same processor.
    page.reset();
    page = std::make_unique<Probe> (*processor);
    page->setSize (964, 228);
    auto& p = static_cast<Probe&> (*page);
    const auto moving = [&p] {
        juce::RectangleList<int> areas;
        p.addAnimatedAreas (areas);
        return areas;
    };
    wire (moduleOsc1, moduleFilter1);
    wire (moduleFilter1, moduleOut);
    page->mouseExit (test::mouseEventAt (*page, {0.0f, 0.0f}, {})); // with no hover every plain route flows
    // Takes in the two wires just drawn, so the next call starts with nothing pending.
    p.refreshFromModel();
    EXPECT_FALSE (p.refreshFromModel()) << "nothing changed since the last tick";

    const auto areas = moving();
    ASSERT_FALSE (areas.isEmpty());
    const auto toolbar = page->getButton (0).getUnion (page->getButton (PatchRoutingPage::numButtons - 1)).getSmallestIntegerContainer();
    EXPECT_FALSE (areas.getBounds().intersects (toolbar));
    EXPECT_FALSE (areas.getBounds().intersects (juce::Rectangle<int> (0, 0, page->getWidth(), 12))) << "the caption row";

    // The tick repaints each flowing route's box, not the box around them all, and every pixel
    // the marching dashes change lies inside them.
    juce::RectangleList<int> covered;
    // RectangleList's add keeps its rectangles from overlapping, so the area sum below counts no
    // pixel twice.
    for (const auto& area : areas)
        covered.add (area);
    int pixels = 0;
    for (const auto& r : covered)
        pixels += r.getWidth() * r.getHeight();
    EXPECT_LT (pixels, areas.getBounds().getWidth() * areas.getBounds().getHeight() * 3 / 4);

    const auto before = page->createComponentSnapshot (page->getLocalBounds());
    juce::Thread::sleep (240); // three pixels of dash travel
    // No tick is called between the snapshots, so the dashes follow the clock at paint time. Three
    // pixels in 240 ms make 80 ms a pixel.
    const auto after = page->createComponentSnapshot (page->getLocalBounds());
    int changed = 0, outside = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++changed;
                outside += covered.containsPoint ({x, y}) ? 0 : 1;
            }
    // Without this the check below would also pass for dashes that stand still.
    EXPECT_GT (changed, 0) << "the dashes moved";
    EXPECT_EQ (outside, 0) << "changed pixels outside the repainted strips";

    // A graph changed from outside (a load, an undo in the host) repaints the page whole.
    processor->getParameterState().state.setProperty (patchGraphId, "osc1:out:0.5000", nullptr);
    EXPECT_TRUE (p.refreshFromModel());
    EXPECT_FALSE (p.refreshFromModel());
}
} // namespace
} // namespace vantorel
