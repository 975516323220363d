/*
 * Feeds hand-built mouse, key and drop events to controls bound to a processor, then checks
 * parameter values, what a host listener hears, route depths, pop-up texts and painted pixels. The
 * hovered source in the RoutingContext decides which route a right drag edits, so tests set it
 * before pressing. Events are passed straight to the component's methods, which skips the
 * framework's listener dispatch; where a control listens to its slider, the test calls both. Value
 * boxes close through a posted message, so their disappearance is checked only after pump.
 */
#include "ui/toolkit/ParameterControl.h"

#include "ControlTestSupport.h"
#include "ParameterControlFixture.h"
#include "engine/modulation/ModIds.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/DragValueBubble.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/ParameterControlPainting.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/RouteMenuHooks.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ValueEntry.h"

#include <cmath>

namespace vantorel
{
namespace
{
// The button is part of the modifiers, as in real events: it is what separates a value drag from a
// depth drag.
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// Controls under the mouse, against the real processor, with the route pop-ups replaced by
// recorders of what they were asked to open.
class ControlInteractionTest : public ParameterControlFixture
{
protected:
    // A skip in the base SetUp returns from that function only, so it has to be tested here before
    // processor is dereferenced.
    void SetUp() override
    {
        ParameterControlFixture::SetUp();
        if (IsSkipped())
            return;
        routing = std::make_unique<RoutingContext> (*processor);
        parameterRouteMenuHook = [this] (juce::Component&, VantorelProcessor*, const juce::String& destination) {
            parameterMenus.add (destination);
        };
        sourceRouteMenuHook = [this] (juce::Component&, VantorelProcessor*, const juce::String& source) {
            sourceMenus.add (source);
        };
    }

    // The recorders capture this, so the global hooks must be put back before the fixture is
    // destroyed. Restoring is also right after a skipped SetUp, because the saved hooks were
    // copied at construction.
    void TearDown() override
    {
        parameterRouteMenuHook = savedParameterHook;
        sourceRouteMenuHook = savedSourceHook;
        // Built on *processor, so it goes before the base class tears down.
        routing.reset();
        // The mouse mode outlives a test, and a failed one may stop at any mode; mode 1 is left
        // for the next.
        applyMouseMode (1);
        ParameterControlFixture::TearDown();
    }

    float amountOf (const char* source, const char* destination) { return processor->getRouteAmount (source, destination); }

    // A press at `from`, drags to each point, a release at the last one; all in c's coordinates.
    static void drag (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> to,
                      juce::ModifierKeys mods = left)
    {
        // Every event of the drag carries `from` as its press position, so a control can measure
        // total travel as well as steps. With an empty list the press and release coincide, which
        // makes a plain click.
        c.mouseDown (test::dragAt (c, from, from, mods));
        auto last = from;
        for (const auto p : to)
        {
            juce::Thread::sleep (1); // events are never within one microsecond of each other
            c.mouseDrag (test::dragAt (c, from, last = p, mods));
        }
        // Only the buttons are dropped; Shift, Alt or Ctrl are still held at the release.
        c.mouseUp (test::dragAt (c, from, last, mods.withoutMouseButtons()));
    }

    void hover (const juce::String& sourceId) { routing->setHoveredSourceId (sourceId); }

    juce::StringArray parameterMenus, sourceMenus;
    std::unique_ptr<RoutingContext> routing;
    // These initialisers run when the fixture is constructed, before SetUp replaces the hooks, and
    // so keep the originals.
    decltype (parameterRouteMenuHook) savedParameterHook = parameterRouteMenuHook;
    decltype (sourceRouteMenuHook) savedSourceHook = sourceRouteMenuHook;
};

// Raw travel is 50 / 250 = 0.2 of the range, which mode 1 passes on unchanged. Mode 0 gives 0.09,
// a gain of 0.45, mode 2 gives 0.35, a gain of 1.75, and Shift cuts mode 1 to a tenth, 0.02. From
// 0.3 the cases therefore end at 0.39, 0.5, 0.65, 0.7 and 0.32, none of them near a limit that
// could hide a wrong gain.
TEST_F (ControlInteractionTest, KnobDragsMoveTheParameterByTheMouseModesGain)
{
    auto& level = param ("osc1-level");
    auto& knob = make (specOf ("osc1-level"));
    auto& slider = *knob.getSlider();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    struct Case
    {
        int mode;
        juce::ModifierKeys mods;
        float delta; // of a 50 px drag up over the slider's 250 px full-drag extent
    };
    // SMART sees one event of 50 px within a moment: a fast drag, twice the raw travel.
    for (const auto& c : { Case { 0, left, 0.09f }, Case { 1, left, 0.2f }, Case { 2, left, 0.35f },
                           Case { 3, left, 0.4f }, Case { 1, shiftLeft, 0.02f } })
    {
        applyMouseMode (c.mode);
        level.setValueNotifyingHost (0.3f);
        // Created after the starting value is set, so it records only what the drag sends.
        test::HostRecorder host (*processor);
        drag (slider, centre, { centre.translated (0.0f, -50.0f) }, c.mods);
        EXPECT_NEAR (level.getValue(), 0.3f + c.delta, 1e-3f) << c.mode;
        EXPECT_NEAR (host.lastValueOf (level), 0.3f + c.delta, 1e-3f) << c.mode;
        EXPECT_TRUE (host.hadGestureOn (level)) << c.mode;
    }
}

TEST_F (ControlInteractionTest, KnobModifiersTypeResetAndShowTheValueBubble)
{
    auto& level = param ("osc1-level");
    auto& knob = make (specOf ("osc1-level", ControlKind::Knob, "Level"));
    auto& slider = *knob.getSlider();

    level.setValueNotifyingHost (0.25f);
    test::HostRecorder host (*processor);
    // No release follows: the reset happens on the press, and its gesture must already be closed
    // there, since hadGestureOn wants both a begin and an end.
    slider.mouseDown (test::mouseAt (slider, { 10, 10 }, ctrlLeft));
    EXPECT_FLOAT_EQ (level.getValue(), level.getDefaultValue());
    EXPECT_TRUE (host.hadGestureOn (level));

    // Moved off the default again, or the double click would have nothing to show.
    level.setValueNotifyingHost (0.25f);
    slider.mouseDoubleClick (test::mouseAt (slider, { 10, 10 }));
    EXPECT_FLOAT_EQ (level.getValue(), level.getDefaultValue());

    EXPECT_EQ (knob.getValueEntry(), nullptr);
    slider.mouseDown (test::mouseAt (slider, { 10, 10 }, altLeft));
    ASSERT_NE (knob.getValueEntry(), nullptr);
    EXPECT_EQ (knob.getValueEntry()->getText(), level.getCurrentValueAsText());

    // The control hears the slider's press as its listener and shows the bubble there.
    knob.getValueLabel().setVisible (false);
    // Only the knob gets this event; the slider is not pressed, so the bubble comes from the
    // control's own handler. The release below must delete it.
    const auto press = test::mouseAt (slider, { 10, 10 });
    knob.mouseDown (press);
    ASSERT_NE (knob.getValueBubble(), nullptr);
    EXPECT_EQ (knob.getValueBubble()->shownText(), "Level: " + level.getCurrentValueAsText());
    EXPECT_TRUE (knob.getValueBubble()->isOnDesktop());
    knob.mouseUp (press);
    EXPECT_EQ (knob.getValueBubble(), nullptr);
}

// Depth changes by 1 for each 80 px, upwards positive, and stays within -1 to 1, so the full range
// takes 160 px. The same button opens a menu if the pointer hardly moved, so both outcomes are
// checked on one knob.
TEST_F (ControlInteractionTest, KnobRightDragSetsTheDepthAndARightClickOpensTheRouteMenu)
{
    auto& knob = make (specOf ("osc1-level"));
    auto& slider = *knob.getSlider();
    const juce::Point<float> p (20.0f, 20.0f);

    hover ("lfo1");
    knob.getValueLabel().setVisible (false);
    // As the framework delivers them: the slider first, then the control as its listener.
    const auto deliver = [&] (const juce::MouseEvent& e, bool down) {
        // Calling the slider's method directly does not reach its listeners, so the knob is handed
        // the same event itself.
        if (down)
        {
            slider.mouseDown (e);
            knob.mouseDown (e);
        }
        else
        {
            slider.mouseDrag (e);
            knob.mouseDrag (e);
        }
    };
    deliver (test::dragAt (slider, p, p, right), true);
    // 80 px up from a depth of 0 gives 80 / 80 = 1.
    deliver (test::dragAt (slider, p, p.translated (0.0f, -80.0f), right), false);
    EXPECT_FLOAT_EQ (amountOf ("lfo1", "osc1-level"), 1.0f);
    ASSERT_NE (knob.getValueBubble(), nullptr);
    EXPECT_TRUE (knob.getValueBubble()->shownText().startsWith ("LFO1: ")) << knob.getValueBubble()->shownText();
    // Far past the limit the depth stays at 1. The next event lies 80 px below the press and must
    // give -1, so the excess upward travel is not owed back first.
    slider.mouseDrag (test::dragAt (slider, p, p.translated (0.0f, -300.0f), right));
    EXPECT_FLOAT_EQ (amountOf ("lfo1", "osc1-level"), 1.0f);
    slider.mouseDrag (test::dragAt (slider, p, p.translated (0.0f, 80.0f), right));
    EXPECT_FLOAT_EQ (amountOf ("lfo1", "osc1-level"), -1.0f) << "the drag feel holds travel beyond 160 px";
    // Empty modifiers mean no button is down any more. Slider and knob both need the release, the
    // knob to remove its bubble.
    slider.mouseUp (test::dragAt (slider, p, p.translated (0.0f, 80.0f), {}));
    knob.mouseUp (test::dragAt (slider, p, p.translated (0.0f, 80.0f), {}));
    EXPECT_EQ (knob.getValueBubble(), nullptr);
    // A drag that changed the depth must not open the menu as well on release.
    EXPECT_TRUE (parameterMenus.isEmpty());

    // A click without movement opens the menu, also with no source in play.
    hover ({});
    // 2 px still counts as a click, so the depth set above stays at -1.
    drag (slider, p, { p.translated (2.0f, 0.0f) }, right);
    EXPECT_EQ (parameterMenus, juce::StringArray ("osc1-level"));
    EXPECT_FLOAT_EQ (amountOf ("lfo1", "osc1-level"), -1.0f);

    // A macro knob opens its source's menu.
    auto macroSpec = specOf ("macro2");
    macroSpec.macro = true;
    auto& macro = make (macroSpec);
    // The empty list makes this a press and release on one spot.
    drag (*macro.getSlider(), p, {}, right);
    EXPECT_EQ (sourceMenus, juce::StringArray ("macro2"));
}

TEST_F (ControlInteractionTest, ModFieldDragsValueAndDepth)
{
    auto& level = param ("osc1-level");
    auto& field = make (specOf ("osc1-level", ControlKind::ModField), { 20, 20, 48, 32 });
    const auto centre = field.fieldBounds().getCentre().toFloat();

    // The two drag events add up to 180 px, which carries the value from 0 to 1; with Shift the
    // same travel gives a fifth, 0.2. The plain case ends on the upper limit, so it is the Shift
    // case that would reveal too high a gain.
    for (const auto& [mods, expected] : { std::pair { left, 1.0f }, std::pair { shiftLeft, 0.2f } })
    {
        level.setValueNotifyingHost (0.0f);
        test::HostRecorder host (*processor);
        drag (field, centre, { centre.translated (0.0f, -90.0f), centre.translated (0.0f, -180.0f) }, mods);
        EXPECT_NEAR (level.getValue(), expected, 1e-4f);
        EXPECT_NEAR (host.lastValueOf (level), expected, 1e-4f);
        // Two drag events but one gesture: the host must see the whole drag as a single edit.
        EXPECT_EQ (host.begins.size(), 1u);
        EXPECT_EQ (host.ends.size(), 1u);
    }

    hover ("lfo2");
    // A 2 px movement is still a click: it opens the menu and creates no depth.
    drag (field, centre, { centre.translated (0.0f, -2.0f) }, right);
    EXPECT_EQ (parameterMenus, juce::StringArray ("osc1-level"));
    EXPECT_FLOAT_EQ (amountOf ("lfo2", "osc1-level"), 0.0f);

    // 4 px is already a drag and gives 4 / 80 = 0.05. The menu count stays at 1, so the click and
    // drag outcomes exclude each other.
    drag (field, centre, { centre.translated (0.0f, -4.0f) }, right);
    EXPECT_EQ (parameterMenus.size(), 1);
    EXPECT_NEAR (amountOf ("lfo2", "osc1-level"), 0.05f, 1e-6f);
    EXPECT_EQ (field.getValueBubble(), nullptr);
}

TEST_F (ControlInteractionTest, DragFieldStepsOneChoicePer32Pixels)
{
    auto& wave = param ("sub-wave");
    auto& field = make (specOf ("sub-wave", ControlKind::DragField), { 20, 20, 48, 32 });
    const auto& values = field.getChoices().values;
    // An assertion that stops the test, because the cases below index up to values[5].
    ASSERT_EQ (values.size(), 6u);
    const auto centre = field.fieldBounds().getCentre().toFloat();

    struct Case
    {
        float up;
        size_t choice;
    };
    // The choice is the travel divided by 32, rounded down: 31 px gives 0, 32 gives 1 and 64 gives
    // 2. 1000 px would be step 31 and stops at the last choice, 5.
    for (const auto c : { Case { 31.0f, 0 }, Case { 32.0f, 1 }, Case { 64.0f, 2 }, Case { 1000.0f, 5 } })
    {
        // Each case starts from the first choice, so its travel is counted from index 0.
        wave.setValueNotifyingHost (values[0]);
        drag (field, centre, { centre.translated (0.0f, -c.up) });
        EXPECT_NEAR (wave.getValue(), values[c.choice], 1e-4f) << c.up;
    }
}

// The expected value comes from the parameter's own getValueForText rather than from fixed
// numbers, so the test holds whatever the parser makes of odd text. What it pins down is the
// handling around the parser: trimming before, limiting to 0 to 1 after, and one path for every
// text.
TEST_F (ControlInteractionTest, TypedEntryGoesThroughTheParametersOwnParser)
{
    auto& level = param ("osc1-level");
    auto& knob = make (specOf ("osc1-level"));

    for (const juce::String text : { " 440 Hz ", "100", "1e30", "-1e30", "garbage", "" })
    {
        level.setValueNotifyingHost (0.5f);
        knob.openTypedValue ({});
        auto* entry = knob.getValueEntry();
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getBounds().getHeight(), 18);
        entry->setText (text, false);
        // Made after the box is opened and filled, so a recorded gesture can come only from the
        // commit.
        test::HostRecorder host (*processor);
        entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The box is deleted while this runs; entry must not be used afterwards.
        pump (30);
        EXPECT_EQ (knob.getValueEntry(), nullptr) << "closed after the commit";
        // The parser may return a value outside the normalised range, as it could for "1e30", so
        // the limit is applied here as the control must do.
        const float parsed = juce::jlimit (0.0f, 1.0f, level.getValueForText (text.trim()));
        EXPECT_NEAR (level.getValue(), parsed, 1e-6f) << text;
        // Holds for "garbage" too: each commit is reported to the host as a full gesture.
        EXPECT_TRUE (host.hadGestureOn (level)) << text;
        EXPECT_GE (level.getValue(), 0.0f);
        EXPECT_LE (level.getValue(), 1.0f);
    }

    // Escape cancels.
    level.setValueNotifyingHost (0.5f);
    knob.openTypedValue ({});
    knob.getValueEntry()->setText ("100", false);
    // The box held "100", so a value still at 0.5 shows that the text was dropped.
    knob.getValueEntry()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump (30);
    EXPECT_EQ (knob.getValueEntry(), nullptr);
    EXPECT_FLOAT_EQ (level.getValue(), 0.5f);
}

// One holder is reused for successive boxes, while the close of an earlier box may still be
// waiting in the message queue. Such a late close must recognise that the holder now owns another
// box and leave it alone. The order of opening, key press and pump is therefore the point of each
// step.
TEST_F (ControlInteractionTest, ANewerBoxSurvivesTheOlderOnesPostedClose)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 40);
    canvas->addAndMakeVisible (parent, 0);
    // Declared after parent and destroyed before it, so a box never outlives the component it sits
    // in.
    std::unique_ptr<juce::TextEditor> holder;
    juce::StringArray committed;
    const auto record = [&committed] (const juce::String& t) { committed.add (t); };

    openValueEntry (holder, parent, { 0, 0, 100, 18 }, "first", record);
    auto* first = dynamic_cast<ValueEntryBox*> (holder.get());
    ASSERT_NE (first, nullptr);
    // All 5 characters of "first" are selected.
    EXPECT_TRUE (first->getHighlightedRegion().getLength() == 5) << "typing replaces the value";
    first->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); // posts its close

    // Replacing deletes the first box before its close has run, so `first` is dangling from here
    // on. The pump below then delivers that close while the holder owns the second box.
    openValueEntry (holder, parent, { 0, 0, 100, 18 }, "second", record);
    auto* second = holder.get();
    pump (30);
    EXPECT_EQ (holder.get(), second);
    EXPECT_TRUE (committed.isEmpty()) << "replacing a box does not commit it";
    EXPECT_TRUE (dynamic_cast<ValueEntryBox*> (second)->isWatchingOutsideClicks());

    // Shift+Tab goes to the text editor; Tab commits.
    second->keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (committed.isEmpty());
    second->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    // The commit is immediate; only the closing waits for the next pump.
    EXPECT_EQ (committed, juce::StringArray ("second"));
    pump (30);
    EXPECT_EQ (holder, nullptr);

    // The click that opened a box cannot close it; a click elsewhere later does, without a commit.
    juce::Component elsewhere;
    elsewhere.setBounds (0, 100, 50, 50);
    canvas->addAndMakeVisible (elsewhere, 0);
    openValueEntry (holder, parent, { 0, 0, 100, 18 }, "third", record);
    auto* third = dynamic_cast<ValueEntryBox*> (holder.get());
    // The event names elsewhere as its component although the box receives it, which is how a
    // press outside looks to a listener. It comes before any pump, so it stands for the click that
    // opened the box.
    third->mouseDown (test::mouseAt (elsewhere, { 5, 5 }));
    pump (30);
    ASSERT_EQ (holder.get(), third);
    third->mouseDown (test::mouseAt (*third, { 5, 5 })); // inside: the caret moves
    pump (30);
    ASSERT_EQ (holder.get(), third);
    // The same press as the first one, but now the message loop has run since opening, so it
    // closes the box.
    third->mouseDown (test::mouseAt (elsewhere, { 5, 5 }));
    pump (30);
    EXPECT_EQ (holder, nullptr);
    // Still just "second": the outside click discarded "third".
    EXPECT_EQ (committed.size(), 1);

    // A close that arrives after the parent is gone does nothing.
    {
        juce::Component doomed;
        std::unique_ptr<juce::TextEditor> own;
        openValueEntry (own, doomed, { 0, 0, 50, 18 }, "x", record);
        own->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The box goes first, then its parent at the end of the block, with the close still
        // queued. The pump after it delivers that close when box, holder and parent no longer
        // exist.
        own.reset();
    }
    pump (30);
}

TEST_F (ControlInteractionTest, DepthBubbleTextsAndPlacement)
{
    struct Case
    {
        const char* destination;
        float depth;
        const char* text;
    };
    // Destination 0, the global pitch, has no parameter; an unknown id and a near-zero depth fall
    // back to the numeric depth too.
    const auto* pitch = modDestinationIds()[0];
    // The numeric form is the depth in percent with an explicit sign: 0.35 reads +35 and -0.2
    // reads -20. A depth of 1e-7 rounds to zero and shows a bare 0, even though osc1-level has a
    // parameter whose range could be shown.
    for (const auto& c : { Case { pitch, 0.35f, "LFO1: +35" }, Case { pitch, -0.2f, "LFO1: -20" },
                           Case { pitch, 0.0f, "LFO1: 0" }, Case { "no-such-destination", 0.5f, "LFO1: +50" },
                           Case { "osc1-level", 1e-7f, "LFO1: 0" } })
        EXPECT_EQ (depthBubbleText (processor.get(), c.destination, "lfo1", c.depth), c.text) << c.destination;

    // A destination with a parameter shows the swept range in the parameter's own texts.
    auto& level = param ("osc1-level");
    level.setValueNotifyingHost (0.5f);
    // lfo1 swings both ways, so 0.5 with a depth of 0.2 covers 0.3 to 0.7.
    const auto range = depthBubbleText (processor.get(), "osc1-level", "lfo1", 0.2f);
    EXPECT_EQ (range, "LFO1: " + level.getText (0.3f, 1024).trim() + "  ..  " + level.getText (0.7f, 1024).trim());
    // A unipolar source at the top of the travel: both ends format alike and show once.
    ASSERT_FALSE (processor->getModulationMatrix().isSourceBipolar (modSourceIndex ("modenv1")));
    // The range would be 1.0 to 1.3; the upper end is held at 1.0, so both ends give the same
    // text.
    level.setValueNotifyingHost (1.0f);
    EXPECT_EQ (depthBubbleText (processor.get(), "osc1-level", "modenv1", 0.3f), "MODENV1: " + level.getText (1.0f, 1024).trim());

    // Near the bottom right corner of the display the bubble stays inside its user area.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    DragValueBubble floating;
    // The anchor is 2 px from the corner. With the usual offset of 14 px to the right even the
    // left edge would lie 12 px outside, so the bubble has to be moved in.
    floating.show ("A LONG VALUE TEXT", area.getBottomRight() - juce::Point<int> (2, 2));
    EXPECT_TRUE (area.contains (floating.getScreenBounds())) << floating.getScreenBounds().toString();
    EXPECT_EQ (floating.getHeight(), 18);
    floating.show ("X", area.getCentre());
    // With room on all sides the bubble sits 14 px right of the anchor and 26 px above it; being
    // 18 px high, it ends 8 px above the anchor.
    EXPECT_EQ (floating.getPosition(), area.getCentre() + juce::Point<int> (14, -26));
}

// The slide runs on real time, so the steps between use wide bounds: a sleep can last longer than
// asked but not shorter. Exact values are expected only where timing cannot matter, at a jump or
// after the slide has surely ended.
TEST_F (ControlInteractionTest, TheGhostHoldsItsPeakAndSlidesToTheNewValueOver200ms)
{
    // Routed before the knob is made, so the knob has its one route from the start.
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    auto& knob = make (specOf ("osc1-level"));
    ASSERT_EQ (knob.getRoutes().size(), 1u);
    auto& matrix = processor->getModulationMatrix();
    const int destination = modDestinationIndex ("osc1-level");
    // Stands for one frame: a new peak is offered to the matrix, then the knob takes one step
    // towards it.
    const auto publishAndStep = [&] (float v) {
        matrix.offerDisplayPeak (destination, v);
        knob.advanceGhost();
        return knob.getGhostValue();
    };

    EXPECT_FLOAT_EQ (publishAndStep (0.8f), 0.8f);
    EXPECT_GT (publishAndStep (0.2f), 0.7f) << "held at first";
    juce::Thread::sleep (100);
    // About 100 ms of the 200 have passed, so the ghost must have left 0.8 without having reached
    // 0.2.
    const float halfway = publishAndStep (0.2f);
    EXPECT_GT (halfway, 0.25f);
    EXPECT_LT (halfway, 0.7f);
    juce::Thread::sleep (150);
    // At least 250 ms after the drop the slide is over and the value is exact. The rise to 0.8
    // that follows is taken at once; only falls are slowed.
    EXPECT_FLOAT_EQ (publishAndStep (0.2f), 0.2f);
    EXPECT_FLOAT_EQ (publishAndStep (0.8f), 0.8f);
    EXPECT_FLOAT_EQ (publishAndStep (-0.5f), -0.5f) << "a change of sign jumps at once";
}

TEST_F (ControlInteractionTest, DroppingASourceCreatesAHalfDepthRoute)
{
    auto& knob = make (specOf ("osc1-level"));
    const juce::DragAndDropTarget::SourceDetails lfo (juce::var ("lfo3"), nullptr, {});
    const juce::DragAndDropTarget::SourceDetails empty (juce::var (""), nullptr, {});
    EXPECT_TRUE (knob.isInterestedInDragSource (lfo));
    EXPECT_FALSE (knob.isInterestedInDragSource (empty));

    // Entering sets the highlight; the drop has to clear it itself, since no exit event is sent
    // here.
    knob.itemDragEnter (lfo);
    EXPECT_TRUE (knob.isDropHover());
    knob.itemDropped (lfo);
    EXPECT_FALSE (knob.isDropHover());
    EXPECT_FLOAT_EQ (amountOf ("lfo3", "osc1-level"), 0.5f);
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo3"));
    // Dropping the same source again neither adds a second route nor raises the depth to 1.
    knob.itemDropped (lfo);
    EXPECT_FLOAT_EQ (amountOf ("lfo3", "osc1-level"), 0.5f);

    // An unknown source must leave both the armed source and the routes as they were.
    knob.itemDropped ({ juce::var ("no-such-source"), nullptr, {} });
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo3"));
    EXPECT_EQ (routesForParameter (processor.get(), "osc1-level").size(), 1u);
}

// The picture is taken before and after the route exists, and expected colours are computed from
// the earlier pixels, so the test does not depend on how the knob itself is drawn.
TEST_F (ControlInteractionTest, AKnobPaintsItsRoutesRingAndTheDropHighlight)
{
    auto& level = param ("osc1-level");
    level.setValueNotifyingHost (0.5f);
    test::Backdrop page (palette.background, 80, 80);
    canvas->addAndMakeVisible (page, 0); // refreshes run only for controls on screen
    ParameterControl knob (state(), specOf ("osc1-level"));
    page.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 64, 64);
    knob.refreshFrame (farAway);
    const auto before = test::snapshotOf (page);

    hover ("lfo1");
    processor->setRouteAmount ("lfo1", "osc1-level", 0.25f);
    // Routes and the hovered source reach the painting through this refresh; without it the second
    // picture would equal the first.
    knob.refreshFrame (farAway);
    ASSERT_EQ (knob.getRoutes().size(), 1u);
    ASSERT_TRUE (knob.getRoutes()[0].isActiveSource);
    const auto after = test::snapshotOf (page);
    // Writes an enlarged picture for viewing when the variable is set; the checks do not depend on
    // it.
    if (const auto* dir = std::getenv ("VANTOREL_TEST_SHOTS"))
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("knob-routes.png"));
        // The stream opens an existing file at its end, so the old picture has to be cut off
        // before writing.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (after.rescaled (320, 320, juce::Graphics::lowResamplingQuality), out);
    }

    // lfo1 is bipolar: a route of 0.25 sweeps -0.25..+0.25 around the value. An eighth of the
    // sweep above the value lies on the positive part (depth 1), over the shadow arc.
    const auto ring = ringGeometry (knob);
    ASSERT_TRUE (ring.isRotary && ring.hasRoutes);
    const float angle = ring.valueAngle + ring.sweep * 0.125f;
    // Angles run clockwise from the top, hence sin for x and -cos for y. The knob sits at the
    // page's origin, so its ring coordinates are also pixel positions in the picture.
    const auto at = (ring.centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * ring.radius).toInt();
    const auto tint = modulationTint (sourceColour ("lfo1", false), 1.0f);
    // Layers in painting order: the earlier pixel, the translucent black shadow arc, then the tint
    // on top.
    EXPECT_TRUE (test::coloursNear (after.getPixelAt (at.x, at.y),
                                    test::over (test::over (before.getPixelAt (at.x, at.y), juce::Colour (0x4c000000)), tint)));

    // Beyond the route's reach, below the value, the ring leaves the knob as it was.
    const float outside = ring.valueAngle - ring.sweep * 0.4f;
    const auto away = (ring.centre + juce::Point<float> (std::sin (outside), -std::cos (outside)) * ring.radius).toInt();
    EXPECT_TRUE (test::coloursNear (after.getPixelAt (away.x, away.y), before.getPixelAt (away.x, away.y)));

    // The drop highlight tints the whole control.
    knob.itemDragEnter ({ juce::var ("lfo1"), nullptr, {} });
    // The knob covers 64 of the page's 80 px, so (6, 40) lies on it and (70, 70) on bare page.
    const auto dropping = test::snapshotOf (page);
    EXPECT_TRUE (test::coloursNear (dropping.getPixelAt (6, 40), test::over (after.getPixelAt (6, 40), withAlpha255 (palette.accent, 0x2e))));
    EXPECT_TRUE (test::coloursNear (dropping.getPixelAt (70, 70), palette.background)) << "outside the control";
}

TEST_F (ControlInteractionTest, ALevelBarFillsTheFieldByTheValueAndNothingAtZero)
{
    auto& level = param ("osc1-level");
    test::Backdrop page (palette.background, 60, 40);
    canvas->addAndMakeVisible (page, 0);
    // Each call builds its own field and destroys it on return, after the picture is taken, so no
    // earlier field remains on the page.
    const auto snapshot = [&] (bool bar, float value) {
        auto spec = specOf ("osc1-level", ControlKind::ModField);
        spec.valueOnHover = true;
        spec.levelBar = bar;
        ParameterControl field (state(), spec);
        page.addAndMakeVisible (field);
        field.setBounds (0, 0, 48, 32);
        level.setValueNotifyingHost (value);
        field.refreshFrame (farAway);
        return std::pair { test::snapshotOf (page), field.fieldBounds() };
    };

    // The field without a bar is the base for both comparisons: equal at 0, and the bar's colour
    // laid over it at 1.
    const auto [plain, fb] = snapshot (false, 0.0f);
    const auto [empty, fb0] = snapshot (true, 0.0f);
    const auto [full, fb1] = snapshot (true, 1.0f);
    const int x = fb.getX() + 5;
    // The centres of these rows lie 2.5 px inside the field, 1 px within the bar's ends at 1.5 px.
    const int top = fb.getY() + 2, bottom = fb.getBottom() - 3;
    for (const int y : { top, bottom })
        EXPECT_TRUE (test::coloursNear (empty.getPixelAt (x, y), plain.getPixelAt (x, y))) << "no bar at 0, row " << y;

    // At 1 the bar covers the whole inner height: alpha 56 at its top rising to 140 at its bottom.
    const float innerTop = (float) fb.getY() + 1.5f, innerBottom = (float) fb.getBottom() - 1.5f;
    const auto accent = accentFor (page);
    for (const int y : { top, bottom })
    {
        // The fraction is the height above the inner bottom, taken at the pixel's centre: 0 gives
        // 140 and 1 gives 140 - 84 = 56. For an inner height of 21 px the two rows would come to
        // 60 and 136.
        const float alpha = 140.0f - 84.0f * (innerBottom - ((float) y + 0.5f)) / (innerBottom - innerTop);
        const auto expected = test::over (plain.getPixelAt (x, y), accent.withAlpha ((juce::uint8) juce::roundToInt (alpha)));
        EXPECT_TRUE (test::coloursNear (full.getPixelAt (x, y), expected, 2)) << "row " << y;
    }
}

// Moves the real desktop pointer, so the result is read back from the desktop as well as from the
// DragPointer.
TEST_F (ControlInteractionTest, ACapturedDragPutsThePointerBackWhereItBegan)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    source.setScreenPosition ({ 300.0f, 300.0f });
    auto& knob = make (specOf ("osc1-level"));
    DragPointer pointer;
    pointer.begin (juce::MouseEvent (source, { 5.0f, 5.0f }, left, 0, 0, 0, 0, 0, &knob, &knob, juce::Time::getCurrentTime(),
                                     { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false),
                   true);
    EXPECT_TRUE (pointer.isCaptured());
    EXPECT_EQ (pointer.getSavedScreenPosition().roundToInt(), juce::Point<int> (300, 300));
    // Moved away by hand, as a drag would do. The release event says (0, 0) on the knob, but the
    // pointer must return to the saved screen position, not to that point.
    source.setScreenPosition ({ 600.0f, 500.0f });
    pointer.mouseUp (test::mouseAt (knob, { 0, 0 }));
    EXPECT_FALSE (pointer.isCaptured());
    EXPECT_EQ (juce::Desktop::getMousePosition(), juce::Point<int> (300, 300));
}
} // namespace
} // namespace vantorel
