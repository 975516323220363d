/*
 * Drives the effects rack page with synthetic mouse events and direct calls, then reads the
 * outcome back from the processor's parameters, the page's control lists and, near the end,
 * rendered audio. Page and processor share their state through those parameters. Tests write them
 * with setHost or putType, and off screen they call a rebuild or update method where the page has
 * to catch up, because no timer runs there. Mouse positions are page coordinates for a width of
 * 1016 px, so a change in geometry affects many tests. Calls count slots from 0, while parameter
 * ids count them from 1.
 */
#include "engine/core/FxCatalogue.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/effects/FxControlTemplates.h"
#include "ui/effects/FxRackPage.h"
#include "ui/toolkit/ControlTooltips.h"
#include "ui/effects/FxTypeLists.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "VirtualDisplay.h"
#include "processor/InputSineRender.h"
#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace vantorel
{
namespace
{
using Zone = FxRackPage::Zone;
using ZK = FxRackPage::ZoneKind;

// The page at the drawer's size against a real processor, with the editor's list pop-up.
class FxRackPageTest : public test::FxProcessorTest
{
protected:
    // The base fixture supplies the processor. No page is made here, so a test can fill slots
    // first and have makePage build the page from them.
    void SetUp() override
    {
        applyTheme ("dark");
        panel.setBounds (0, 0, 1016, 736);
    }

    // The parameter runs from 0 to 1 and is split evenly among 26 types, so 0.5 gives type 13. A
    // value of exactly 1.0 would give 26, which the clamp turns into 25, the last type.
    int hostType (int slot) { return juce::jmin (25, (int) (param (slotId (slot)).getValue() * 26.0f)); }
    // Lane 0 is in line, 1 is bus A and 2 is bus B. The value is cut, not rounded: 0.9 * 3 = 2.7
    // reads as lane 2, and 1.0 is clamped to 2.
    int hostLane (int slot) { return juce::jmin (2, (int) (param (slotId (slot, "-lane")).getValue() * 3.0f)); }

    // Each call replaces the page held by the fixture and destroys the previous one. A reference
    // returned by an earlier call is dead afterwards, so a test that calls this twice must go on
    // with the second reference.
    FxRackPage& makePage (int height = 230)
    {
        page = std::make_unique<FxRackPage> (*processor);
        page->setBounds (0, 0, 1016, height);
        return *page;
    }

    // Calls the handler directly, so the page receives the press even at a point that a child
    // control covers. The position is in page coordinates.
    void press (juce::Point<int> p) { page->mouseDown (test::mouseAt (*page, p)); }
    // The modifiers are empty, so these tests cover a release that the page has to handle without
    // seeing a button flag.
    void release (juce::Point<int> p) { page->mouseUp (test::mouseAt (*page, p, juce::ModifierKeys())); }
    void clickAt (juce::Point<int> p)
    {
        press (p);
        release (p);
    }
    // Sends a single drag event from the press point to the current point. It neither presses nor
    // releases, so callers put it between press (from) and release (to).
    void dragTo (juce::Point<int> from, juce::Point<int> to)
    {
        page->mouseDrag (test::dragAt (*page, from.toFloat(), to.toFloat()));
    }

    // Runs the pop-up's opening or closing to its end.
    void settlePanel()
    {
        // Takes the later of the real time and the last time used, then adds a second. The time
        // given to the panel therefore rises by at least 1000 ms on every call, even when several
        // calls follow each other within one real millisecond.
        clock = juce::jmax (clock, juce::Time::getMillisecondCounterHiRes()) + 1000.0;
        panel.advanceTo (clock);
    }

    // The flat index of the item with this text in the palette, and its enabled flag.
    std::vector<bool> groupEnabled (int group)
    {
        std::vector<bool> flags;
        const auto& list = group == 0 ? perNoteFxTypes() : rackFxTypes();
        // The group has to be opened first, because item indices restart at 0 in the group on show
        // and follow the order of its type list. Group 0 is the per-note list and group 1 the rack
        // list.
        test::click (panel, panel.groupRowBounds (group).getCentre());
        for (int i = 0; i < (int) list.size(); ++i)
            flags.push_back (panel.isItemEnabled (i));
        return flags;
    }

    // A type that is not in the list gives list.size(), one past the last item, so callers must
    // pass a type that the list holds.
    static int indexIn (const std::vector<int>& list, int type)
    {
        return (int) (std::find (list.begin(), list.end(), type) - list.begin());
    }

    std::vector<juce::String> editorIds()
    {
        std::vector<juce::String> ids;
        // The control list can hold null entries. They are kept as "-" so that an index into the
        // result is still the position in the editor.
        for (auto& c : page->getEditorControls())
            ids.push_back (c != nullptr && c->parameter != nullptr ? c->parameter->paramID : juce::String ("-"));
        return ids;
    }

    // Declared before the page, so it is destroyed after it: members go in reverse order, and the
    // page works with this pop-up while it lives.
    SelectionPanel panel;
    std::unique_ptr<FxRackPage> page;
    double clock = 0.0;
};

TEST_F (FxRackPageTest, LaysOutColumnsTabCellsAndZones)
{
    auto& p = makePage();
    // The columns are not evenly wide: the steps are 168, 170, 168, 170 and 168 px, and the last
    // card ends at the page's right edge of 1016.
    const int lefts[] = { 2, 170, 340, 508, 678, 846 };
    for (int i = 0; i < numFxSlots; ++i)
        EXPECT_EQ (p.cardBounds (i).getX(), lefts[i]);
    EXPECT_EQ (p.cardBounds (5).getRight(), 1016);
    EXPECT_EQ (p.areaBounds (1), juce::Rectangle<int> (508, 86, 170, 144));
    // The strip is 116 px high in a space of 120 that starts at 110, so centring puts its top at
    // 112.
    EXPECT_EQ (p.getBusStrip()->getBounds(), juce::Rectangle<int> (679, 110 + (120 - 116) / 2, 336, 116));

    const auto cells = p.tailTabCells();
    // The four cells share 310 px, which 4 does not divide, so the last two are one pixel wider.
    // They run without gaps from 682 to 992, which leaves the right end of the row to the tail
    // lamp, hit at x = 1000 below.
    const int cellX[] = { 682, 759, 836, 914 }, cellW[] = { 77, 77, 78, 78 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (cells[(size_t) i].getX(), cellX[i]);
        EXPECT_EQ (cells[(size_t) i].getWidth(), cellW[i]);
    }

    // The slots change after the page was built, and no rebuild is called before zoneAt. Hit
    // testing therefore has to work from the slots' current state and not from the cards as they
    // were first made.
    putType (1, fxChorus, true, 1);
    putType (2, fxDrive, true, 0, true);
    struct Case { juce::Point<int> at; Zone zone; };
    // Slot 1 spans 170 to 340, so its buttons are best read from the right edge: lamp at -10,
    // remove at -25, next at -42 and previous at -50. From the left edge come the grip at +5 and
    // the lane badge at +20. Zones without a slot use index 0 for the tail lamp, the tab number
    // for a tab and -1 for none.
    const Case cases[] = {
        { { 50, 40 }, { ZK::CardHeader, 0 } },  // empty card: anywhere
        { { 330, 8 }, { ZK::Lamp, 1 } },        // right edge 340
        { { 315, 8 }, { ZK::Remove, 1 } },
        { { 290, 8 }, { ZK::PreviousType, 1 } },
        { { 298, 8 }, { ZK::NextType, 1 } },
        { { 190, 8 }, { ZK::LaneBadge, 1 } },
        { { 203, 8 }, { ZK::CardHeader, 1 } },   // past the 18 px badge of an ordinary slot
        { { 373, 8 }, { ZK::LaneBadge, 2 } },    // a per-note badge is wider
        { { 175, 8 }, { ZK::Grip, 1 } },
        { { 250, 8 }, { ZK::CardHeader, 1 } },
        { { 250, 50 }, { ZK::CardBody, 1 } },
        { { 1000, 95 }, { ZK::TailLamp, 0 } },
        { { 800, 95 }, { ZK::TailTab, 1 } },
        { { 300, 150 }, { ZK::None, -1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.zoneAt (c.at), c.zone) << c.at.toString();
}

TEST_F (FxRackPageTest, ClicksOnCardsSelectAndOpenThePalette)
{
    putType (0, fxChorus);
    putType (3, fxReverb);
    auto& p = makePage();
    // No click has been made yet: a fresh page selects the lowest slot that holds an effect.
    EXPECT_EQ (p.selectedSlot(), 0);

    // An empty card opens the palette at once, titled by its slot.
    clickAt ({ 900, 40 });
    // x = 900 lies in the last column, which starts at 846, so the palette belongs to slot 5.
    EXPECT_EQ (p.getPaletteSlot(), 5);
    EXPECT_TRUE (panel.isOpen());
    EXPECT_TRUE (panel.isShownFor (&p));
    settlePanel();

    // Any press while it is open only closes it.
    clickAt ({ 600, 50 });
    // The point lies on the body of slot 3, which would normally select it. The selection stays at
    // 0 because the press is used up by closing the palette. The slot is cleared at once, while
    // the panel itself counts as open until its closing animation has run.
    EXPECT_EQ (p.getPaletteSlot(), -1);
    EXPECT_EQ (p.selectedSlot(), 0);
    settlePanel();
    EXPECT_FALSE (panel.isOpen());

    // An unselected card's header: the first click selects, the second opens.
    clickAt ({ 600, 8 });
    // x = 600 is 78 px left of the card's right edge at 678, clear of the arrows that begin near
    // -50, so this hits the plain header.
    EXPECT_EQ (p.selectedSlot(), 3);
    EXPECT_EQ (p.getPaletteSlot(), -1);
    clickAt ({ 600, 8 });
    EXPECT_EQ (p.getPaletteSlot(), 3);
    settlePanel();
    clickAt ({ 600, 8 });
    settlePanel();

    // The body only selects.
    clickAt ({ 100, 50 });
    // The second click on the same body shows the difference from the header: a selected card
    // opens nothing when its body is pressed.
    EXPECT_EQ (p.selectedSlot(), 0);
    clickAt ({ 100, 50 });
    EXPECT_EQ (p.getPaletteSlot(), -1);
    EXPECT_FALSE (panel.isOpen());
}

TEST_F (FxRackPageTest, PaletteKeepsPerNoteSlotsAheadOfMixedSlots)
{
    auto& p = makePage();
    const auto& notes = perNoteFxTypes();
    const auto& mixed = rackFxTypes();

    struct Case
    {
        const char* what;
        int slot;
        std::function<void()> setUp;
        std::function<bool (int)> perNoteEnabled;
        bool mixEnabled;
    };
    // Slots are indices here and counted from 1 in the texts. The first row shows that String and
    // Drift are not offered from the third slot on. The second shows that an ordinary effect in
    // front rules out the whole per-note group, and the third that a per-note effect further back
    // rules out the whole mix group.
    const Case cases[] = {
        { "slot 3 after two empty slots", 2, [] {}, [] (int t) { return t != fxString && t != fxDrift; }, true },
        { "slot 2 after a mixed Drive", 1, [this] { putType (0, fxDrive); }, [] (int) { return false; }, true },
        { "slot 1 before a String", 0, [this] { putType (3, fxString); }, [] (int) { return true; }, false },
    };
    for (const auto& c : cases)
    {
        // The rows share one processor and one page, so what the previous row put into the rack
        // must be cleared before setUp runs, or it would change which items are enabled.
        for (int s = 0; s < numFxSlots; ++s)
            putType (s, fxEmpty, false);
        c.setUp();
        p.openPalette (c.slot);
        ASSERT_TRUE (panel.isOpen()) << c.what;
        settlePanel();

        const auto perNote = groupEnabled (0);
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ (perNote[i], c.perNoteEnabled (notes[i])) << c.what << " " << fxTypeDisplayName (notes[i]);
        const auto mix = groupEnabled (1);
        for (size_t i = 0; i < mixed.size(); ++i)
            EXPECT_EQ (mix[i], c.mixEnabled) << c.what << " " << fxTypeDisplayName (mixed[i]);

        // The pop-up has to be fully closed before the next row opens it for another slot.
        panel.dismiss();
        settlePanel();
        EXPECT_EQ (p.getPaletteSlot(), -1) << c.what;
    }
}

TEST_F (FxRackPageTest, PickingFromThePaletteSetsTheSlotAndItsControls)
{
    putType (1, fxChorus, true, 2);
    auto& p = makePage();

    // Drive under PER NOTE: the switch goes on and the slot moves in line.
    p.openPalette (1);
    settlePanel();
    test::click (panel, panel.groupRowBounds (0).getCentre());
    test::click (panel, panel.itemBounds (indexIn (perNoteFxTypes(), fxDrive)).getCentre());
    EXPECT_EQ (hostType (1), fxDrive);
    // Drive is in both lists, so the group it is picked from decides the mode. Per-note effects
    // run in line, which is why the lane drops from 2 to 0 along with the switch.
    EXPECT_GT (param ("fx-slot2-note").getValue(), 0.5f);
    EXPECT_EQ (hostLane (1), 0);
    EXPECT_TRUE (p.runsPerNote (1));
    settlePanel();
    EXPECT_EQ (p.getPaletteSlot(), -1);

    // The editor and the card now show DRIVE's controls.
    ASSERT_EQ (p.getCardControls (1).size(), 3u);
    EXPECT_EQ (p.getCardControls (1)[0]->parameter->paramID, "fx-slot2-drive");
    // The editor row has nine columns and Drive fills them, while its card has room for three.
    EXPECT_EQ (p.getEditorControls().size(), 9u);

    // Drive under MIX: the switch goes off and the lane is kept.
    setHost ("fx-slot2-lane", 0.9f);
    p.openPalette (1);
    settlePanel();
    test::click (panel, panel.groupRowBounds (1).getCentre());
    test::click (panel, panel.itemBounds (indexIn (rackFxTypes(), fxDrive)).getCentre());
    EXPECT_EQ (hostType (1), fxDrive);
    EXPECT_LT (param ("fx-slot2-note").getValue(), 0.5f);
    EXPECT_EQ (hostLane (1), 2);
}

TEST_F (FxRackPageTest, EditorShowsEachTypesControlsInItsOrder)
{
    // Types whose editor order is not their parameter order, as parameter positions.
    const std::map<int, std::vector<int>> reordered = {
        { fxSpectral, { 0, 2, 1, 3, 4, 5 } }, { fxFlanger, { 0, 3, 2, 1, 4, 5 } }, { fxRuin, { 0, 1, 4, 2, 3 } },
        { fxReson, { 0, 1, 4, 2, 3 } },       { fxPitch, { 0, 1, 3, 2, 4, 5, 6 } }, { fxSquash, { 0, 4, 2, 3, 1, 5 } },
        { fxShift, { 0, 2, 1, 3, 4 } },
    };

    // A single page is reused for the whole list, so the loop also covers the change from one
    // type's controls to the next one's.
    auto& p = makePage();
    for (int type = 1; type < numFxTypes; ++type)
    {
        // Delay is left out because its controls depend on its mode and it has extra switches,
        // which the loop's last check rules out for the other types.
        if (type == fxDelay)
            continue;
        putType (0, type);
        // Off screen the timer does not pick up the type change, so both control sets are rebuilt
        // by hand. Without these calls the lists would still belong to the previous type.
        p.rebuildSlotControls();
        p.rebuildEditorControls();

        std::vector<int> order;
        if (auto it = reordered.find (type); it != reordered.end())
            order = it->second;
        else
            for (int k = 0; k < fxParamCount (type); ++k)
                order.push_back (k);

        std::vector<juce::String> expected;
        for (int k : order)
            expected.push_back (fxSlotParamId (0, type, k));
        EXPECT_EQ (editorIds(), expected) << fxTypes[type].name;

        // The card shows the first three controls of the editor's order, not the first three
        // parameters. For Flanger, with order 0, 3, 2, 1, 4, 5, that means parameters 0, 3 and 2.
        const auto& card = p.getCardControls (0);
        ASSERT_EQ (card.size(), 3u) << fxTypes[type].name;
        for (size_t j = 0; j < 3; ++j)
            EXPECT_EQ (card[j]->parameter->paramID, expected[j]) << fxTypes[type].name;
        EXPECT_TRUE (p.getEditorExtraControls().empty());
    }

    putType (0, fxSquash);
    p.rebuildEditorControls();
    EXPECT_EQ (p.getEditorControls()[0]->getCaption(), "Thresh");
}

TEST_F (FxRackPageTest, DelayEditorFollowsItsModeAndReusesItsControls)
{
    putType (0, fxDelay);
    auto& p = makePage();
    const auto id = [] (int k) { return juce::String (fxSlotParamId (0, fxDelay, k)); };
    // Aims at the middle of one of three equal steps, so rounding cannot land on a neighbour: mode
    // 1 writes 0.5 and mode 2 writes about 0.833.
    const auto mode = [this] (int m) { setHost ("fx-slot1-delay-mode", ((float) m + 0.5f) / 3.0f); };

    mode (1);
    p.rebuildEditorControls();
    auto ids = editorIds();
    // Nine controls fill the first row, indices 0 to 8, and four pie dials make up the second,
    // indices 9 to 12.
    ASSERT_EQ (ids.size(), 13u);
    EXPECT_EQ (ids[5], id (7));
    EXPECT_EQ (ids[6], id (11)); // Wow, Sat, Damp after Mode
    EXPECT_EQ (ids[7], id (12));
    EXPECT_EQ (ids[8], id (13));
    // Kept to compare identity after the mode change. Sat appears in both modes at the same
    // position, so its control has to survive the rebuild instead of being made anew.
    auto* sat = p.getEditorControls()[7].get();

    mode (2);
    p.rebuildEditorControls();
    ids = editorIds();
    EXPECT_EQ (ids[6], id (14)); // Clock, Sat, Noise
    EXPECT_EQ (ids[8], id (15));
    EXPECT_EQ (p.getEditorControls()[7].get(), sat);

    // Row two: the pie dials right-aligned in a 42 px row, the two switches on its left.
    const auto& controls = p.getEditorControls();
    // Four dials of 56 px start at 3 + 5 * 56 = 283 and end at 507, the same right edge as the
    // nine columns of the first row.
    const int secondTop = controls[9]->getY();
    EXPECT_EQ (controls[9]->getX(), 3 + 5 * 56);
    EXPECT_EQ (controls[9]->getHeight(), 42);
    const auto& extras = p.getEditorExtraControls();
    ASSERT_EQ (extras.size(), 2u);
    EXPECT_EQ (extras[0]->getBounds(), juce::Rectangle<int> (3, secondTop + 16, 56, 20));
    EXPECT_EQ (extras[1]->getX(), 3 + 56);
    EXPECT_EQ (extras[1]->parameter->paramID, id (4));
}

TEST_F (FxRackPageTest, DelayControlsWithoutCaptionsAreNamedOnHoverAndItsSwitchesArePressable)
{
    putType (0, fxDelay);
    auto& p = makePage();
    p.rebuildEditorControls();
    // Keys are what names the control, either its visible caption or else its own tooltip. Values
    // are the tooltip found from the component under the control's centre.
    std::map<juce::String, juce::String> tips;
    for (auto& c : p.getEditorControls())
        if (c != nullptr)
        {
            // The mouse normally rests on a child such as the dial and not on the control itself,
            // so the lookup starts from that child. The control is the fallback when nothing is
            // hit.
            auto* under = c->getComponentAt (c->getLocalBounds().getCentre());
            tips[c->getCaptionLabel().isVisible() ? c->getCaptionLabel().getText() : c->getTooltip()] =
                tooltipFor (under != nullptr ? *under : *c);
        }
    for (const char* name : {"Offset R", "Fdbk R", "Cross", "Lo Cut"})
    {
        ASSERT_EQ (tips.count (name), 1u) << name;
        EXPECT_EQ (tips[name], name);
    }

    const auto& extras = p.getEditorExtraControls();
    ASSERT_EQ (extras.size(), 2u);
    const char* switches[] = {"SYNC", "PING PONG"};
    for (size_t i = 0; i < extras.size(); ++i)
    {
        auto* button = extras[i]->getButton();
        ASSERT_NE (button, nullptr) << switches[i];
        EXPECT_EQ (button->getButtonText(), switches[i]);
        // The button has to flip its own toggle state on a click; a plain push button would leave
        // the switch parameter without a state to follow.
        EXPECT_TRUE (button->getClickingTogglesState()) << switches[i];
    }
}

TEST_F (FxRackPageTest, EditorRowsAreRightAlignedAndTheEmptyRackHasNoEditor)
{
    auto& p = makePage();
    EXPECT_EQ (p.selectedSlot(), -1);
    EXPECT_TRUE (p.getEditorControls().empty());

    struct Case { int type; int firstX; };
    // The first x gives the number of controls, since the row ends at 3 + 9 * 56 = 507. Crush
    // starts at 283 and has four, Chorus starts at 171 = 3 + 3 * 56 and has six, and Drive fills
    // the nine columns.
    for (auto c : { Case { fxCrush, 3 + 5 * 56 }, Case { fxChorus, 171 }, Case { fxDrive, 3 } })
    {
        putType (2, c.type);
        p.rebuildEditorControls();
        EXPECT_EQ (p.getEditorControls().front()->getX(), c.firstX) << fxTypes[c.type].name;
        EXPECT_EQ (p.getEditorControls().back()->getRight(), 3 + 9 * 56);
    }

    // An empty selected slot: the editor shows the lowest slot that holds an effect.
    putType (4, fxPhaser);
    p.selectSlot (0);
    EXPECT_EQ (p.selectedSlot(), 2);
    putType (2, fxEmpty);
    // The host has already emptied slot 2. The call makes the page move on to slot 4, the next one
    // with an effect, and build that slot's controls.
    p.removeSlot (2);
    EXPECT_EQ (p.selectedSlot(), 4);
    EXPECT_EQ (editorIds().front(), fxSlotParamId (4, fxPhaser, 0));
}

TEST_F (FxRackPageTest, ReadoutsAndTheDivisionParser)
{
    const auto& state = processor->getParameterState();
    putType (0, fxShift);
    struct Shift { float range, freq; const char* text; };
    // Frequency is centred on 0.5 and the range sets the span: 40 Hz either way at 0 and 1000 Hz
    // at 1. So 0.65625 reads (2 * 0.65625 - 1) * 40 = +12.5 Hz. Zero carries no sign.
    for (auto c : { Shift { 0.0f, 0.5f, "0.0 Hz" }, Shift { 1.0f, 1.0f, "+1000.0 Hz" }, Shift { 0.0f, 0.0f, "-40.0 Hz" },
                    Shift { 0.0f, 0.65625f, "+12.5 Hz" } })
    {
        setHost ("fx-slot1-shift-range", c.range);
        setHost ("fx-slot1-shift-freq", c.freq);
        EXPECT_EQ (shiftFrequencyText (0, state), c.text);
    }

    putType (1, fxDelay);
    setHost ("fx-slot2-delay-sync", 0.0f);
    EXPECT_EQ (delayTimeText (1, state), "");
    setHost ("fx-slot2-delay-sync", 1.0f);
    // With sync on the time is one of 16 steps: 0.53 * 16 = 8.48 gives step 8, a quarter note,
    // which lasts 500 ms at 120 beats per minute. A dotted sixteenth is 125 * 1.5 = 187.5 ms,
    // shown as 188.
    setHost ("fx-slot2-delay-time", 0.53f);
    ASSERT_EQ (processor->getPublishedTempo(), 120.0); // until a host plays
    EXPECT_EQ (delayTimeText (1, state), "1/4  500 ms");
    setHost ("fx-slot2-delay-time", 0.3f); // index 4, a dotted sixteenth
    EXPECT_EQ (delayTimeText (1, state), "1/16.  188 ms");

    struct Parse { const char* text; float value; };
    // A division parses to the middle of its step, so converting back cannot slip into the next
    // one: a dotted eighth is step 7, and 7.5 / 16 = 0.46875. Leading spaces and trailing text are
    // ignored, "d" and "." both mean dotted, and -1 reports text that is no known division.
    for (auto c : { Parse { "1/8d", 0.46875f }, Parse { "2/1 and more", 15.5f * 0.0625f }, Parse { " 1/16T ", 1.5f * 0.0625f },
                    Parse { "1/8.", 0.46875f }, Parse { "3/16", -1.0f }, Parse { "", -1.0f } })
        EXPECT_FLOAT_EQ (parseDelayDivision (c.text), c.value) << c.text;

    // The time knob of a DELAY slot carries the readout, the parser and the 16 sync steps.
    const auto specs = fxSlotControlSpecs (1, fxDelay);
    // The hook takes just the parameter state, so the slot it reads must already be bound into it
    // when the specs are made for slot 1.
    EXPECT_EQ (specs[0].valueTextHook (state), delayTimeText (1, state));
    EXPECT_STREQ (specs[0].steppingParameterId, "fx-slot2-delay-sync");
    EXPECT_EQ (specs[0].stepCount, 16);
    EXPECT_EQ (specs[0].textToValueHook, &parseDelayDivision);
}

TEST_F (FxRackPageTest, DraggingACardMovesItOrChangesItsLane)
{
    putType (0, fxChorus, true, 0);
    putType (1, fxReverb, true, 1);
    // A distinctive value that marks the Chorus settings, so the test can tell that they travelled
    // with the slot and were not reset in the new place.
    setHost ("fx-slot1-chorus-rate", 0.8125f);
    auto& p = makePage();

    // Less than 4 px is a click.
    press ({ 6, 8 });
    dragTo ({ 6, 8 }, { 8, 9 });
    EXPECT_FALSE (p.isDragging());
    release ({ 8, 9 });
    EXPECT_EQ (hostType (0), fxChorus);

    // Over the card row: the drop bar follows the column; the release moves the slot there.
    press ({ 6, 8 });
    // x = 700 lies in column 4, which starts at 678. A column target and a lane target exclude
    // each other, so the lane stays at -1 here.
    dragTo ({ 6, 8 }, { 700, 40 });
    EXPECT_TRUE (p.isDragging());
    EXPECT_EQ (p.getDropColumn(), 4);
    EXPECT_EQ (p.getDropLane(), -1);
    release ({ 700, 40 });
    EXPECT_EQ (hostType (0), fxReverb);
    EXPECT_EQ (hostType (4), fxChorus);
    // The value is read under the new slot's id, because a move copies settings between the slots'
    // own parameters. The card is rebuilt on release, so its control already points at slot 5's
    // parameter.
    EXPECT_FLOAT_EQ (param ("fx-slot5-chorus-rate").getValue(), 0.8125f);
    EXPECT_EQ (p.getCardControls (4).front()->parameter->paramID, "fx-slot5-chorus-rate");
    EXPECT_FALSE (p.isDragging());

    // Over bus B's column in the flow strip: the lane changes and nothing moves.
    const auto layout = p.computeFlowLayout();
    const auto busB = layout.busZone[1].getCentre();
    // Slot 4's card starts at 678, so x = 685 is on its grip. The drag now starts from where the
    // Chorus was dropped before.
    press ({ 685, 8 });
    dragTo ({ 685, 8 }, busB);
    EXPECT_EQ (p.getDropColumn(), -1);
    EXPECT_EQ (p.getDropLane(), 2);
    release (busB);
    EXPECT_EQ (hostType (4), fxChorus);
    EXPECT_EQ (hostLane (4), 2);
}

TEST_F (FxRackPageTest, FlowStripPlacesCardsByLane)
{
    auto& p = makePage();
    auto L = p.computeFlowLayout();
    EXPECT_TRUE (L.seriesIsEmpty && L.busIsEmpty[0] && L.busIsEmpty[1]);
    EXPECT_FALSE (L.seriesEmptyHint.isEmpty());
    EXPECT_TRUE (L.cards.empty());

    for (int s = 0; s < 5; ++s)
        putType (s, fxChorus, true, 0);
    L = p.computeFlowLayout();
    ASSERT_EQ (L.cards.size(), 5u);
    // The in-line column is 170 px wide with 12 px taken off, which leaves 158. Five cards share
    // that at a whole-number pitch of 158 / 5 = 31 px.
    const int d = 170 - 12;
    EXPECT_EQ (L.cards[1].bounds.getX() - L.cards[0].bounds.getX(), d / 5);

    // A per-note slot sits in line whatever its lane; bus rows share one pitch.
    putType (0, fxString, true, 2);
    putType (1, fxChorus, true, 1);
    putType (2, fxChorus, true, 1);
    putType (3, fxChorus, true, 2);
    putType (4, fxEmpty, false);
    L = p.computeFlowLayout();
    // Cards are listed by lane and then by slot: String in line at 0, the two bus A cards at 1 and
    // 2, and the bus B card at 3. The emptied slot 4 has no card.
    ASSERT_EQ (L.cards.size(), 4u);
    EXPECT_EQ (L.cards[0].slot, 0);
    EXPECT_EQ (L.cards[0].lane, 0);
    // Bus A holds two cards and bus B one, yet both use the same card height and first row, so
    // cards line up across the buses. Rows are 2 px apart.
    const int pitchA = L.cards[2].bounds.getY() - L.cards[1].bounds.getY();
    EXPECT_EQ (L.cards[3].bounds.getHeight(), L.cards[1].bounds.getHeight());
    EXPECT_EQ (pitchA, L.cards[1].bounds.getHeight() + 2);
    EXPECT_EQ (L.cards[3].bounds.getY(), L.cards[1].bounds.getY());

    // The chain toggle and a flow card as zones.
    setHost ("fx-chain-ab", 0.0f);
    clickAt (L.chainToggle.getCentre());
    EXPECT_GT (param ("fx-chain-ab").getValue(), 0.5f);
    clickAt (L.cards[3].bounds.getCentre());
    EXPECT_EQ (p.selectedSlot(), 3);
}

TEST_F (FxRackPageTest, TailTabsShowTheirControlsAndDimWhenOff)
{
    // The page is taller than usual because the EQ tab needs two rows; the second one ends at 206
    // + 48 = 254, below the usual height of 230.
    auto& p = makePage (300);
    EXPECT_TRUE (p.getBusStrip()->isVisible());
    for (auto& t : p.getTailControls())
        EXPECT_FALSE (t.control->isVisible());

    clickAt (p.tailTabCells()[1].getCentre());
    EXPECT_EQ (p.getTailTab(), FxRackPage::TailTab::Place);
    EXPECT_FALSE (p.getBusStrip()->isVisible());
    int shown = 0;
    // The list holds the controls of several tabs, and shown counts the visible ones to derive the
    // expected x. Six of 56 px fill 336 px, the width of the bus strip they replace.
    for (auto& t : p.getTailControls())
        if (t.control->isVisible())
        {
            EXPECT_EQ (t.control->getX(), 679 + 56 * shown++);
        }
    EXPECT_EQ (shown, 6);

    clickAt (p.tailTabCells()[2].getCentre());
    std::vector<ParameterControl*> eq;
    for (auto& t : p.getTailControls())
        if (t.tab == FxRackPage::TailTab::Eq)
            eq.push_back (t.control.get());
    ASSERT_EQ (eq.size(), 7u);
    // Six controls fit in a row, so the seventh wraps to the left edge again, 50 px lower: 48 px
    // of height and a gap of 2.
    EXPECT_EQ (eq[0]->getBounds(), juce::Rectangle<int> (679, 156, 56, 48));
    EXPECT_EQ (eq[6]->getBounds(), juce::Rectangle<int> (679, 206, 56, 48));

    // eq-on off: dimmed, and a press flashes the tail lamp; on: neither.
    setHost ("eq-on", 0.0f);
    p.updateControlStates();
    EXPECT_TRUE (isModuleOff (eq[0]));
    eq[0]->onPress();
    EXPECT_EQ (p.getFlashTarget(), FxRackPage::tailTarget);

    // The first page still has its flash running, as no timer ends it off screen. A new page
    // starts without one, so the -1 below proves that a press with EQ on flashes nothing. From
    // here p is destroyed, and the tab has to be chosen again.
    auto& q = makePage (300);
    clickAt (q.tailTabCells()[2].getCentre());
    setHost ("eq-on", 1.0f);
    q.updateControlStates();
    for (auto& t : q.getTailControls())
        if (t.tab == FxRackPage::TailTab::Eq)
        {
            EXPECT_FALSE (isModuleOff (t.control.get()));
            t.control->onPress();
        }
    EXPECT_EQ (q.getFlashTarget(), -1);

    // The tail lamp of PLACE switches the buses, which dims PLACE and the bus strip.
    clickAt (q.tailTabCells()[1].getCentre());
    // The lamp toggles, so the buses are switched on first to make the click turn them off.
    setHost ("fx-bus-on", 1.0f);
    clickAt ({ 1000, 95 });
    EXPECT_LT (param ("fx-bus-on").getValue(), 0.5f);
    EXPECT_EQ (q.getPulseTarget(), FxRackPage::tailTarget);
    q.updateControlStates();
    EXPECT_TRUE (isModuleOff (q.getBusStrip()));
    EXPECT_TRUE (isModuleOff (q.getTailControls().front().control.get()));
}

TEST_F (FxRackPageTest, PressingAControlOfASilentSlotFlashesWhatSilencesIt)
{
    putType (0, fxChorus, false, 0);
    putType (1, fxReverb, true, 1);
    putType (2, fxDelay, true, 0);
    setHost ("fx-bus-on", 0.0f);
    // Made after the slots are set, so the card controls already exist. The three slots stand for
    // the three cases: switched off, silenced by its bus, and live.
    auto& p = makePage();

    p.getCardControls (2).front()->onPress(); // live: nothing
    EXPECT_EQ (p.getFlashTarget(), -1);

    p.getCardControls (0).front()->onPress(); // switched off: its own lamp
    EXPECT_EQ (p.getFlashTarget(), 0);
    EXPECT_FLOAT_EQ (p.getFlashAmount(), 1.0f);
    EXPECT_EQ (p.flashColour (1, juce::Colours::black), juce::Colours::black); // not the flashing lamp

    // On but on a bus while the buses are off: the tail, on BUS (or PLACE when shown).
    clickAt (p.tailTabCells()[3].getCentre());
    // The press also changes the tab on show, so that the control which switches the buses back on
    // is in view. Starting from the fourth tab makes that change visible.
    p.getCardControls (1).front()->onPress();
    EXPECT_EQ (p.getFlashTarget(), FxRackPage::tailTarget);
    EXPECT_EQ (p.getTailTab(), FxRackPage::TailTab::Bus);
    clickAt (p.tailTabCells()[1].getCentre());
    p.getCardControls (1).front()->onPress();
    EXPECT_EQ (p.getTailTab(), FxRackPage::TailTab::Place);
}

TEST_F (FxRackPageTest, LampsBadgesAndArrowsWriteTheSlot)
{
    putType (1, fxChorus, true, 0);
    putType (2, fxDrive, true, 0, true);
    auto& p = makePage();

    clickAt ({ 330, 8 }); // lamp of slot 2
    EXPECT_LT (param ("fx-slot2-on").getValue(), 0.5f);
    EXPECT_EQ (p.getPulseTarget(), 1);
    // The card is dimmed by the click itself, with no call to updateControlStates in between.
    EXPECT_TRUE (isModuleOff (p.getCardControls (1).front().get()));

    // Each click moves the lane on by one and wraps after bus B: 0 to 1, 2 and back to 0.
    for (int lane : { 1, 2, 0 })
    {
        clickAt ({ 190, 8 });
        EXPECT_EQ (hostLane (1), lane);
    }
    clickAt ({ 373, 8 }); // a per-note slot's NOTE badge changes nothing
    EXPECT_EQ (hostLane (2), 0);

    clickAt ({ 298, 8 }); // right arrow: Chorus -> Convolution
    EXPECT_EQ (hostType (1), fxConv);
    clickAt ({ 290, 8 });
    EXPECT_EQ (hostType (1), fxChorus);

    clickAt ({ 315, 8 }); // remove
    EXPECT_EQ (hostType (1), fxEmpty);
    EXPECT_TRUE (p.getCardControls (1).empty());
}

// The timer works only while the page is showing, so these put it in a window.
class FxRackPageOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both checks run before a page exists. A skip leaves the members empty, and TearDown,
        // which still runs, copes with that because reset on an empty pointer or optional does
        // nothing.
        if (! test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display and no Xvfb";
        juceInit.emplace();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "the framework opened no display in this process";
        applyTheme ("dark");
        processor.reset (static_cast<VantorelProcessor*> (createPluginFilter()));
        page = std::make_unique<FxRackPage> (*processor);
        page->setBounds (20, 20, 1016, 230);
        page->addToDesktop (0);
        page->setVisible (true);
    }

    void TearDown() override
    {
        // The order matters: the page uses the processor, and both need the framework, so they go
        // in reverse order of their creation.
        page.reset();
        processor.reset();
        juceInit.reset();
    }

    void setHost (const juce::String& id, float v) { processor->getParameterState().getParameter (id)->setValueNotifyingHost (v); }

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VantorelProcessor> processor;
    std::unique_ptr<FxRackPage> page;
};

TEST_F (FxRackPageOnScreen, TimerFollowsHostChangesAndAnimations)
{
    auto& p = *page;
    EXPECT_EQ (p.getTimerInterval(), 83);
    // Times are passed to tickAt explicitly, so the test steps through animations without waiting
    // for them.
    double now = juce::Time::getMillisecondCounterHiRes();
    p.tickAt (now);

    // A host change of a slot's type rebuilds the card and editor at the next tick.
    setHost ("fx-slot3", ((float) fxPhaser + 0.5f) / 26.0f);
    // Nothing happens on the page until the next tick, which the empty list below shows; the
    // change is found by polling the slot's parameters.
    setHost ("fx-slot3-on", 1.0f);
    EXPECT_TRUE (p.getCardControls (2).empty());
    p.tickAt (now += 83.0);
    EXPECT_EQ (p.getCardControls (2).size(), 3u);
    EXPECT_EQ (p.getEditorControls().front()->parameter->paramID, "fx-slot3-phaser-rate");

    // A lamp pulse runs at the frame rate for 200 ms, then the timer idles again.
    p.setSlotOn (2, false);
    // Starting a pulse shortens the timer interval at once, before the next tick.
    EXPECT_LT (p.getTimerInterval(), 83);
    now = juce::Time::getMillisecondCounterHiRes();
    p.tickAt (now + 100.0);
    // Halfway through the 200 ms half of the pulse remains. The tolerance of 0.05 stands for 10
    // ms, which covers the time between setSlotOn and reading the clock.
    EXPECT_NEAR (p.getPulseAmount(), 0.5f, 0.05f);
    p.tickAt (now + 200.0);
    p.tickAt (now + 300.0);
    EXPECT_EQ (p.getPulseAmount(), 0.0f);
    EXPECT_EQ (p.getPulseTarget(), -1);
    EXPECT_EQ (p.getTimerInterval(), 83);

    // A denied press blinks the lamp twice towards the accent over 800 ms.
    setHost ("fx-slot3-on", 0.0f);
    p.flashDenied (2);
    now = juce::Time::getMillisecondCounterHiRes();
    p.tickAt (now + 100.0);
    p.tickAt (now + 200.0); // a quarter through: the first peak
    EXPECT_EQ (p.flashColour (2, juce::Colours::black), inheritedPanelAccent (&p));
    p.tickAt (now + 300.0);
    p.tickAt (now + 400.0); // halfway: between the blinks
    EXPECT_EQ (p.flashColour (2, juce::Colours::black), juce::Colours::black);
    // Runs on to 900 ms, past the end of the 800 ms flash, so the target is cleared and the
    // interval returns to idle.
    for (double t = 500.0; t <= 900.0; t += 100.0)
        p.tickAt (now + t);
    EXPECT_EQ (p.getFlashTarget(), -1);
    EXPECT_EQ (p.getTimerInterval(), 83);

    // A DELAY mode change rebuilds only the editor.
    setHost ("fx-slot3", ((float) fxDelay + 0.5f) / 26.0f);
    // Adding 1000 ms puts this tick after the last one at now + 900, so time does not run
    // backwards.
    p.tickAt (now += 1000.0);
    auto* card = p.getCardControls (2).front().get();
    setHost ("fx-slot3-delay-mode", 0.9f);
    p.tickAt (now += 83.0);
    // The same pointer shows that the card was left alone, while position 6 of the editor has
    // changed to parameter 14, which belongs to mode 2.
    EXPECT_EQ (p.getCardControls (2).front().get(), card);
    EXPECT_EQ (p.getEditorControls()[6]->parameter->paramID, fxSlotParamId (2, fxDelay, 14));
}

TEST_F (FxRackPageOnScreen, ReturnMetersRiseAtOnceAndFallSmoothly)
{
    setHost ("dc-block", 0.0f);
    setHost ("fx-bus-on", 1.0f);
    setHost ("fx-slot1", ((float) fxChorus + 0.5f) / 26.0f);
    // 1.5 / 3 is the middle of the second lane step, bus A. The Chorus has to sit there for the
    // bus to return a signal.
    setHost ("fx-slot1-lane", 1.5f / 3.0f);
    setHost ("fx-slot1-on", 1.0f);
    setHost ("filter1-fx-send-a", 1.0f);
    auto layout = processor->getBusesLayout();
    // The layout is changed before prepareToPlay, so the processor is prepared for the channels it
    // will run with.
    layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->setNonRealtime (true); // tables are built in the block
    processor->prepareToPlay (48000.0, 512);

    // A held note through filter 1, whose send feeds bus A.
    const auto render = [this] {
        // Eight blocks of 512 samples are about 85 ms at 48 kHz. The note starts in the first
        // block and gets no note-off, so it sounds to the end.
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 8; ++block)
        {
            // processBlock writes its output into this buffer, so it is cleared each time;
            // otherwise the last block's output would be the next block's input.
            buffer.clear();
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            processor->processBlock (buffer, midi);
        }
    };

    auto& strip = *page->getBusStrip();
    ASSERT_TRUE (strip.isShowing());
    render();
    const float level = processor->getBusMeter (0);
    ASSERT_GT (level, 0.01f);
    // One frame is enough to reach the full level, since a rising meter jumps straight to it.
    strip.onFrame();
    EXPECT_FLOAT_EQ (strip.shownMeter (0), level);

    // With the buses off the processor publishes 0; the meter falls by 28 % of the way per frame.
    setHost ("fx-bus-on", 0.0f);
    render();
    EXPECT_EQ (processor->getBusMeter (0), 0.0f);
    float expected = level;
    for (int frame = 0; frame < 3; ++frame)
    {
        strip.onFrame();
        // What remains after a fall of 28 % is 0.72 of the shown value, so three frames leave
        // about 0.373 of the level.
        expected *= 0.72f;
        EXPECT_NEAR (strip.shownMeter (0), expected, 1.0e-6f) << frame;
    }
    for (int frame = 0; frame < 40; ++frame)
        strip.onFrame();
    EXPECT_LT (strip.shownMeter (0), 0.01f); // it stops once a step is below the threshold
    EXPECT_GT (strip.shownMeter (0), 0.0f);
}

class FxRackPageInEditor : public test::EditorFixture
{
};

TEST_F (FxRackPageInEditor, TheFxTabShowsTheRackPage)
{
    open();
    // The cast gives null both when the region is missing and when it is another kind of
    // component, so the assertion below covers both.
    auto* rack = dynamic_cast<FxRackPage*> (region ("fxRackPage"));
    ASSERT_NE (rack, nullptr);
    static_cast<VantorelEditor&> (*editor).showDrawerPage (2, false);
    EXPECT_TRUE (rack->isVisible());
    // These are the sizes that the other tests set by hand, so this ties their coordinates to the
    // page as the real editor lays it out.
    EXPECT_EQ (rack->getWidth(), 1016);
    EXPECT_EQ (rack->getBusStrip()->getWidth(), 336);
}

// The page's edits as the processor hears them: a sine through the external input.
class FxRackPageSound : public FxRackPageTest
{
protected:
    void SetUp() override
    {
        FxRackPageTest::SetUp();
        setHost ("dc-block", 0.0f);
        setHost ("dyn-on", 0.0f);
        setHost ("fx-bus-on", 0.0f);
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, 512);
    }

    juce::AudioBuffer<float> render()
    {
        // Clears what the previous render left in the processor, such as effect tails, so that two
        // renders can be compared sample by sample.
        processor->reset();
        return vantorel::test::renderInputSine (*processor);
    }

    static float difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return vantorel::test::worstDifference (a, b);
    }
};

TEST_F (FxRackPageSound, APaletteItemIsHeardAndAMovedSlotSoundsTheSame)
{
    auto& p = makePage();
    // Taken while the rack is empty, as the reference for both the driven sound and the
    // switched-off slot at the end.
    const auto clean = render();

    p.openPalette (0);
    settlePanel();
    test::click (panel, panel.groupRowBounds (1).getCentre());
    test::click (panel, panel.itemBounds (indexIn (rackFxTypes(), fxDrive)).getCentre());
    ASSERT_EQ (hostType (0), fxDrive);
    settlePanel();
    setHost ("fx-slot1-drive", 1.0f);
    setHost ("fx-slot1-drive-tone", 0.8f);
    // Nothing here sets the slot's on switch, so a difference from the clean sound also shows that
    // picking an item switches the slot on.
    const auto driven = render();
    EXPECT_GT (difference (driven, clean), 0.01f);

    // Dragged to the fourth column, the slot keeps its settings, so the sound does not change.
    press ({ 6, 8 });
    // x = 560 lies in column 3, which spans 508 to 678. The other slots are empty, so the move
    // changes just the place of the Drive.
    dragTo ({ 6, 8 }, { 560, 40 });
    release ({ 560, 40 });
    ASSERT_EQ (hostType (3), fxDrive);
    ASSERT_EQ (hostType (0), fxEmpty);
    EXPECT_LT (difference (render(), driven), 1.0e-4f);

    // Its lamp switches it off: the clean sound again.
    clickAt ({ p.cardBounds (3).getRight() - 10, 8 });
    EXPECT_LT (difference (render(), clean), 1.0e-4f);
}
} // namespace
} // namespace vantorel
