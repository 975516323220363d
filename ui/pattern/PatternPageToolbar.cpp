/*
 * Lays out the page's toolbar, side panel and lane panel as one flat list of items, finds the item
 * under a point, and carries out actions or reports whether they are active. Items and actions are
 * tied together by plain kind numbers, so a kind used while building the list must mean the same
 * in performAction() and isActionActive(). Layout works by cutting strips off rectangles, which
 * makes the order of the cuts the order on screen. The parameter controls are a separate set: they
 * are created hidden, owned by the page, and shown or hidden by placeControls(), whose fixed
 * offsets must match the gaps left for them in the item list.
 */
#include "ui/pattern/PatternPage.h"

#include "engine/core/MusicalKernels.h"
#include "ui/pattern/PatternLayoutTakes.h"

#include <cmath>

namespace vantorel
{
using namespace patternlayout;

namespace
{
ControlSpec spec (const char* id, const char* caption, bool bipolar = false, bool stepped = false)
{
    ControlSpec s;
    s.parameterId = id;
    s.caption = caption;
    s.bipolar = bipolar;
    s.kind = stepped ? ControlKind::SteppedKnob : ControlKind::Knob;
    return s;
}
} // namespace

//==============================================================================
void PatternPage::addToolbarItem (int kind, int value, juce::Rectangle<int> bounds, const juce::String& label,
                                  int style)
{
    // Each item is stamped with the current groupCounter, so items added between two nextGroup()
    // calls belong to one group.
    items.push_back ({ kind, value, bounds, label, groupCounter, style });
}

// Cuts the buttons from the caller's rectangle, so the next item starts where these end. The gap
// comes once, after the last button: two options 36 wide with a gap of 8 use 80 pixels.
void PatternPage::addOptionButtons (juce::Rectangle<int>& area, int kind,
                                    const std::vector<std::pair<int, juce::String>>& options, int width, int gap)
{
    for (const auto& [value, label] : options)
        addToolbarItem (kind, value, takeLeft (area, width), label, 0);

    takeLeft (area, gap);
    nextGroup();
}

// The arrows carry -1 and 1 as relative steps, while the field between them carries 0 and is
// passed over by itemAt(). A field of 50 with a gap of 8 uses 14 + 50 + 14 + 8 = 86 pixels.
void PatternPage::addStepper (juce::Rectangle<int>& area, int kind, int fieldWidth, int gap)
{
    addToolbarItem (kind, -1, takeLeft (area, 14), "<", 1);
    addToolbarItem (kind, 0, takeLeft (area, fieldWidth), {}, 1);
    addToolbarItem (kind, 1, takeLeft (area, 14), ">", 1);
    takeLeft (area, gap);
    nextGroup();
}

// Uses 20 pixels of the area's height, 18 for the row and 2 below it. The options share the width
// left after the caption by integer division: a row 160 wide with a caption of 60 and three
// options gives each 33 and leaves one pixel free at the right.
void PatternPage::addOptionRow (juce::Rectangle<int>& area, const juce::String& caption, int kind,
                                const std::vector<std::pair<int, juce::String>>& options, int captionWidth)
{
    auto row = takeTop (area, 18);
    takeTop (area, 2);
    // The test for an empty list prevents a division by zero.
    const int optionWidth = options.empty() ? 0 : (row.getWidth() - captionWidth) / (int) options.size();
    // Kind 0 and style 3 make the caption a plain label that itemAt() ignores, and the nextGroup()
    // after it keeps it out of the options' group.
    addToolbarItem (0, 0, takeLeft (row, captionWidth), caption, 3);
    nextGroup();

    for (const auto& [value, label] : options)
        addToolbarItem (kind, value, takeLeft (row, optionWidth), label, 0);

    nextGroup();
}

// The values must stay 0 and 1, because performAction() writes them straight into the parameter
// for kinds 17 and 18 and tests for 1 with kind 20.
void PatternPage::addSwitchRow (juce::Rectangle<int>& area, const juce::String& caption, int kind)
{
    addOptionRow (area, caption, kind, { { 0, "OFF" }, { 1, "ON" } }, 60);
}

// The area is taken by value, so the caller's rectangle does not shrink; the caller has to use the
// returned remainder, which starts 60 pixels lower after three rows of 20.
juce::Rectangle<int> PatternPage::addLaneSettingRows (juce::Rectangle<int> area, int captionWidth)
{
    addOptionRow (area, "POLARITY", 21, { { 0, "UNI" }, { 1, "BI" } }, captionWidth);
    addOptionRow (area, "TRIGGER", 22, { { 0, "PATT" }, { 1, "KEY" }, { 2, "FREE" } }, captionWidth);
    addOptionRow (area, "LOOP", 23, { { 0, "LOOP" }, { 1, "ONCE" } }, captionWidth);
    return area;
}

// Rebuilds the whole list from the current state, so indices returned earlier by itemAt() no
// longer hold afterwards. One of three layouts results: the open picker, the expanded editor, or
// the collapsed page, which varies with the view.
void PatternPage::buildToolbarItems()
{
    items.clear();
    groupCounter = 0;

    auto bar = toolbarArea.reduced (4, 3);
    if (bar.getWidth() < 0 || bar.getHeight() < 0)
        bar = {};

    // The picker replaces the normal bar completely. It returns before the line that hides
    // nameEditor, so this method forces the editor out of sight only when the picker is closed.
    if (pickerOpen)
    {
        addToolbarItem (16, 0, takeRight (bar, 60), editing ? "COLLAPSE" : "EXPAND", 0);
        nextGroup();
        takeRight (bar, 4);
        addToolbarItem (13, 0, takeRight (bar, 56), "CLOSE", 0);
        nextGroup();
        takeRight (bar, 4);
        addToolbarItem (0, 0, takeLeft (bar, 200), "PATTERNS", 3);
        nextGroup();
        buildPickerItems();
        return;
    }

    nameEditor.setVisible (false);

    if (editing)
    {
        addToolbarItem (0, 0, takeLeft (bar, 64), "PATTERN", 3);
        nextGroup();
        takeLeft (bar, 6);
    }

    addToolbarItem (19, 0, takeLeft (bar, 48), "NOTES", 0);
    nextGroup();
    takeLeft (bar, 8);
    addOptionButtons (bar, 1, { { 0, "KEY" }, { 1, "HOST" } }, 36, 8);

    // False only for view 5 while collapsed. That also rules out the collapsed branch further
    // down, so this view shows no signature, grid, tool or zoom items.
    const bool lengthStepper = ! (view == 5 && ! editing);
    if (lengthStepper)
        addStepper (bar, 2, 50, 8);

    if (editing)
    {
        addToolbarItem (10, 0, takeLeft (bar, 36), "ARP", 0);
        nextGroup();
        takeLeft (bar, 8);
        addOptionButtons (bar, 11, { { 2, "EUCLID" }, { 5, "RANDOM" }, { 7, "FILL" } }, 54, 4);
        addToolbarItem (12, 0, takeLeft (bar, 48), "CLEAR", 0);
        nextGroup();
        takeLeft (bar, 8);
    }
    else if (lengthStepper)
    {
        addStepper (bar, 4, 30, 6);
        addStepper (bar, 6, 50, 4);
        // The value -1 makes this single button a toggle, unlike the OFF/ON row in the side panel,
        // which sends 0 or 1 for the same kind.
        addToolbarItem (20, -1, takeLeft (bar, 40), "SNAP", 0);
        nextGroup();
        takeLeft (bar, 8);

        for (int tool = 0; tool < 7; ++tool)
            addToolbarItem (7, tool, takeLeft (bar, 18), {}, 0);
        nextGroup();
        takeLeft (bar, 8);

        addToolbarItem (0, 0, takeLeft (bar, 14), {}, 4);
        nextGroup();
        // The signs are reversed on purpose against kind 9 below: here "-" raises zoomIndex and
        // "+" lowers it, whereas for the row height "+" raises the index.
        addOptionButtons (bar, 8, { { 1, "-" }, { -1, "+" } }, 16, 6);
        addToolbarItem (0, 1, takeLeft (bar, 14), {}, 4);
        nextGroup();
        addOptionButtons (bar, 9, { { -1, "-" }, { 1, "+" } }, 16, 6);
    }

    // From here on items are cut from the right edge inwards, so the code runs opposite to the
    // screen order: the expand button is outermost, then EXPORT, IMPORT and BROWSE.
    addToolbarItem (16, 0, takeRight (bar, editing ? 70 : 60), editing ? "COLLAPSE" : "EXPAND", 0);
    nextGroup();
    takeRight (bar, 4);
    addToolbarItem (15, 0, takeRight (bar, 50), "EXPORT", 0);
    nextGroup();
    takeRight (bar, 4);
    addToolbarItem (14, 0, takeRight (bar, 50), "IMPORT", 0);
    nextGroup();
    takeRight (bar, 4);
    addToolbarItem (13, 0, takeRight (bar, 56), "BROWSE", 0);
    nextGroup();
    takeRight (bar, editing ? 8 : 4);

    // The expanded bar already has ARP on its left side, so this place goes to a display item
    // instead; its kind 0 keeps it from being hit.
    if (editing)
        addToolbarItem (0, 99, takeRight (bar, 190), {}, 2);
    else
        addToolbarItem (10, 0, takeRight (bar, 36), "ARP", 0);
    nextGroup();

    if (editing)
    {
        // Side panel.
        auto side = sidePanelArea;
        // The title's 12 pixels and the 68 below it reserve 80 for the sequence controls.
        // placeControls() starts them 14 down and they are 64 high, ending at 78, provided the
        // panel is at least 168 wide so that all three fit in one row.
        addToolbarItem (0, 0, takeTop (side, 12), "SEQUENCE", 3);
        nextGroup();
        takeTop (side, 68);
        addToolbarItem (0, 0, takeTop (side, 12), "GRID", 3);
        nextGroup();

        // Both columns fill the 100 pixels exactly: five signatures at 18 + 2 on the left, and one
        // full-width division plus four rows of three on the right.
        auto block = takeTop (side, 100);
        auto signatures = takeLeft (block, 34);
        static const char* const signatureNames[] = { "3/4", "4/4", "5/4", "7/4", "6/8" };
        for (int i = 0; i < 5; ++i)
        {
            addToolbarItem (3, i, takeTop (signatures, 18), signatureNames[i], 0);
            nextGroup();
            takeTop (signatures, 2);
        }

        takeLeft (block, 4);
        auto first = takeTop (block, 18);
        addToolbarItem (5, 0, first, gridDivisions[0].label, 0);
        nextGroup();
        takeTop (block, 2);

        for (int row = 0; row < 4; ++row)
        {
            auto r = takeTop (block, 18);
            takeTop (block, 2);
            // The last cell takes what rounding leaves over. A row 100 wide gives 33, then half of
            // the remaining 67, which is 33, and finally 34.
            const int third = r.getWidth() / 3;
            auto a = takeLeft (r, third);
            auto b = takeLeft (r, r.getWidth() / 2);
            // Entry 0 has the full-width row, so these rows start at 1, 4, 7 and 10. The last one
            // ends at 12, the upper limit performAction() sets for gridDivision, so gridDivisions
            // needs at least 13 entries.
            const int base = 1 + row * 3;
            addToolbarItem (5, base, a, gridDivisions[(size_t) base].label, 0);
            addToolbarItem (5, base + 1, b, gridDivisions[(size_t) base + 1].label, 0);
            addToolbarItem (5, base + 2, r, gridDivisions[(size_t) base + 2].label, 0);
            nextGroup();
        }

        takeTop (side, 6);
        addSwitchRow (side, "SNAP", 20);
        takeTop (side, 4);
        addSwitchRow (side, "LEGATO", 17);
        addSwitchRow (side, "FOLLOW KEY", 18);

        // Lane panel.
        auto panel = sidePanelArea.withTop (juce::jmin (sidePanelArea.getBottom(), lanePanelAnchorY + 5));
        // The panel begins at lanePanelAnchorY + 5. With this head of 16 and the 68 skipped below,
        // the rows start at anchor + 89, just clear of the lane controls that placeControls() puts
        // from anchor + 23 to anchor + 87.
        auto head = takeTop (panel, 16);
        addToolbarItem (24, 0, takeRight (head, 50), "INIT", 0);
        nextGroup();
        addToolbarItem (0, 0, head, "LANE P" + juce::String (currentLane() + 1), 3);
        nextGroup();
        takeTop (panel, 68);
        panel = addLaneSettingRows (panel, 60);
        takeTop (panel, 4);
        addToolbarItem (0, 0, takeTop (panel, 12), "EDIT", 3);
        nextGroup();

        auto toolRow = takeTop (panel, 18);
        addToolbarItem (7, 0, toolRow, {}, 0);
        nextGroup();
        takeTop (panel, 2);
        // Tool 0 has the full row above; the others go in pairs 1-2, 3-4 and 5-6. Each left button
        // is one pixel under half the width and is followed by a gap of 2, so 100 splits into 49,
        // 2 and 49.
        for (int tool = 1; tool < 7; tool += 2)
        {
            auto r = takeTop (panel, 18);
            takeTop (panel, 2);
            auto left = takeLeft (r, r.getWidth() / 2 - 1);
            takeLeft (r, 2);
            addToolbarItem (7, tool, left, {}, 0);
            nextGroup();
            addToolbarItem (7, tool + 1, r, {}, 0);
            nextGroup();
        }

        // Lane tab strip.
        auto tabs = laneTabsArea;
        // The value is the lane index from 0, but the label counts from 1, and performAction()
        // turns the index into view 1 to 4.
        for (int lane = 0; lane < 4; ++lane)
            addToolbarItem (25, lane, takeLeft (tabs, 44), "P" + juce::String (lane + 1), 0);
        nextGroup();
        addToolbarItem (27, 0, takeRight (tabs, 56), "ROUTE", 0);
        nextGroup();
        takeRight (tabs, 4);
        addToolbarItem (26, 0, takeRight (tabs, 64), "OVERLAY", 0);
        nextGroup();
        takeRight (tabs, 8);
        // The zoom items need 14 + 38 + 14 + 32 = 98 of these 104 pixels, so widening a button
        // here means widening the strip as well.
        auto zoom = takeRight (tabs, 104);
        addToolbarItem (0, 0, takeLeft (zoom, 14), {}, 4);
        nextGroup();
        addOptionButtons (zoom, 8, { { 1, "-" }, { -1, "+" } }, 16, 6);
        addToolbarItem (0, 1, takeLeft (zoom, 14), {}, 4);
        nextGroup();
        addOptionButtons (zoom, 9, { { -1, "-" }, { 1, "+" } }, 16, 0);
    }
    else if (view >= 1 && view <= 4)
    {
        // The 68 pixels skipped next hold the lane controls, which placeControls() puts at the top
        // of the same area with a height of at most 64.
        auto panel = laneSettingsArea;
        takeTop (panel, 68);
        panel = addLaneSettingRows (panel, 56);
        auto init = takeTop (panel, 18);
        // Skips the same 56 pixels the captions use, so INIT lines up with the option buttons
        // above it.
        takeLeft (init, 56);
        addToolbarItem (24, 0, init, "INIT", 0);
        nextGroup();
    }
}

// Searches backwards so that, where items overlap, the one added last wins. Returns an index into
// items, or -1 if nothing that can be hit lies under the point.
int PatternPage::itemAt (juce::Point<int> p) const
{
    for (int i = (int) items.size(); --i >= 0;)
    {
        const auto& item = items[(size_t) i];

        // Leaves out captions, icons, display items and the middle field of a stepper, so a click
        // there finds no action.
        if (item.style == 3 || item.style == 4 || item.kind == 0 || (item.style == 1 && item.value == 0))
            continue;

        if (item.bounds.contains (p))
            return i;
    }

    return -1;
}

//==============================================================================
void PatternPage::performAction (const Action& action)
{
    // The clamp keeps the index within the four lanes. Within a lane's entry, slot 0 is the level,
    // 1 polarity, 2 rate, 3 length, 4 trigger and 5 loop; the action cases rely on this order.
    const auto& lane = laneParameterIds[(size_t) juce::jlimit (0, 3, currentLane())];
    const int v = action.value;

    // The value is absolute for some kinds and a step for others: 3 and 5 select an index, while 4
    // and 6 move the same settings by v. Cases that break go on to resized() and repaint() at the
    // end; those that return hand over to another method and skip both.
    switch (action.kind)
    {
        case 1: setChoiceParameter ("seq-trigger", juce::jlimit (0, 1, v), 2); break;
        case 2:
        {
            const double bar = ticksPerBar (signatureIndex());
            // Rounds to whole bars before stepping, then keeps 1 to 8. A length of 2.6 bars counts
            // as 3, so a step up gives 4 and a step down gives 2.
            const int bars = juce::jlimit (1, 8, (int) std::round (patternLengthTicks() / bar) + v);
            setParameterValue ("seq-length", lengthValueFromTicks (bars * bar, signatureIndex()));
            break;
        }
        case 3: setChoiceParameter ("seq-signature", juce::jlimit (0, 4, v), 5); break;
        case 4: setChoiceParameter ("seq-signature", juce::jlimit (0, 4, signatureIndex() + v), 5); break;
        case 5: gridDivision = juce::jlimit (0, 12, v); break;
        case 6: gridDivision = juce::jlimit (0, 12, gridDivision + v); break;
        case 7: editTool = juce::jlimit (0, 6, v); break;
        case 8: zoomIndex = juce::jlimit (0, 3, zoomIndex + v); break;
        case 9:
        {
            // Taken by reference so the step changes the stored index. Expanded and collapsed
            // layouts keep separate row heights, and changing one leaves the other alone.
            auto& index = editing ? expandedRowHeightIndex : rowHeightIndex;
            index = juce::jlimit (0, 5, index + v);
            break;
        }
        case 10: setParameterValue ("arp-on", parameterValue ("arp-on") > 0.5f ? 0.0f : 1.0f); break;
        case 11: generateNotes (v); return;
        case 12: generateNotes (8); return;
        case 13:
            if (pickerOpen)
                closeNameEntry();
            else
                openPatternPicker();
            return;
        case 14: importPattern(); return;
        case 15: exportPattern(); return;
        case 16: setEditing (! editing); return;
        case 17: setParameterValue ("seq-legato", (float) v); break;
        case 18: setParameterValue ("seq-follow", (float) v); break;
        case 19: setParameterValue ("seq-notes", notesEnabled() ? 0.0f : 1.0f); break;
        // A negative value flips the state, 1 switches snapping on and 0 switches it off.
        case 20: snapEnabled = v < 0 ? ! snapEnabled : v == 1; break;
        case 21: setParameterValue (lane[1], (float) v); break;
        case 22: setChoiceParameter (lane[4], juce::jlimit (0, 2, v), 3); break;
        // The stored value is the reverse of the item's: LOOP has value 0 and stores 1, ONCE has
        // value 1 and stores 0. isActionActive() reverses it the same way, so the two must change
        // together.
        case 23: setParameterValue (lane[5], v != 0 ? 0.0f : 1.0f); break;
        case 24: resetLane(); return;
        case 25: setView (v + 1); return;
        case 26: overlayLanes = ! overlayLanes; break;
        case 28:
            selectedCategory = v;
            refreshPatternList();
            break;
        case 29: selectedPattern = v; break;
        case 30: loadSelectedPattern(); return;
        case 31: beginNameEntry (1); return;
        case 32: beginNameEntry (2); return;
        case 33: deleteSelectedPattern(); return;
        default: return;
    }

    resized();
    repaint();
}

// Tells whether an action's value matches the current state. Option rows compare v with 0 or 1, so
// exactly one of the pair is active. Steppers and one-off commands have no lasting state and fall
// to the default, false.
bool PatternPage::isActionActive (const Action& action) const
{
    const auto& lane = laneParameterIds[(size_t) juce::jlimit (0, 3, currentLane())];
    const int v = action.value;

    switch (action.kind)
    {
        case 1: return choiceParameterIndex ("seq-trigger", 2) == v;
        case 3: return signatureIndex() == v;
        case 5: return gridDivision == v;
        case 7: return editTool == v;
        case 10: return parameterValue ("arp-on") > 0.5f;
        case 13: return pickerOpen;
        case 16: return editing;
        case 17: return v == (parameterValue ("seq-legato") > 0.5f ? 1 : 0);
        case 18: return v == (parameterValue ("seq-follow") > 0.5f ? 1 : 0);
        case 19: return notesEnabled();
        case 20: return v < 0 ? snapEnabled : v == (snapEnabled ? 1 : 0);
        case 21: return v == (parameterValue (lane[1]) > 0.5f ? 1 : 0);
        case 22: return choiceParameterIndex (lane[4], 3) == v;
        case 23: return v == (parameterValue (lane[5]) > 0.5f ? 0 : 1);
        // In view 5 no lane tab counts as active, whatever lane currentLane() returns.
        case 25: return v == currentLane() && view != 5;
        case 26: return overlayLanes;
        case 28: return selectedCategory == v;
        case 29: return selectedPattern == v;
        default: return false;
    }
}

//==============================================================================
void PatternPage::createControls()
{
    auto make = [this] (const ControlSpec& s)
    {
        auto control = std::make_unique<ParameterControl> (state, s);
        // addChildComponent() adds the control without making it visible; it appears only once a
        // layout method places it.
        addChildComponent (*control);
        return control;
    };

    sequenceControls.push_back (make (spec ("seq-rate", "Rate", true)));
    sequenceControls.push_back (make (spec ("seq-swing", "Swing")));
    sequenceControls.push_back (make (spec ("seq-gate", "Gate")));
    sequenceSwitches.push_back (make (spec ("seq-legato", "Legato")));
    sequenceSwitches.push_back (make (spec ("seq-follow", "Follow")));

    for (size_t lane = 0; lane < 4; ++lane)
    {
        // Only slots 0, 2 and 3 get knobs here. Polarity, trigger and loop are set through the
        // option rows of addLaneSettingRows().
        laneControls[lane].push_back (make (spec (laneParameterIds[lane][0], "Level")));
        laneControls[lane].push_back (make (spec (laneParameterIds[lane][2], "Rate", true)));
        laneControls[lane].push_back (make (spec (laneParameterIds[lane][3], "Length")));
    }

    // The last flag hides this group while editing. The same rate, swing and gate controls then
    // sit in the side panel, and laying out the group too would move them away from there.
    ControlGroup sequence { "Pattern", {}, {}, true };
    for (auto& c : sequenceControls)
        sequence.items.push_back ({ c.get(), nullptr });
    for (auto& c : sequenceSwitches)
        sequence.items.push_back ({ c.get(), nullptr });
    groups.push_back (std::move (sequence));

    // An empty function means the control has no condition; layoutControlGroups() tests for this
    // before calling it.
    auto always = std::function<bool()>();
    addControlGroup ("Arp", false,
                     { { spec ("arp-mode", "Order", false, true), always },
                       { spec ("arp-octaves", "Octaves", false, true), always },
                       { spec ("arp-latch", "Latch"), always } });

    // The condition is evaluated at each layout, not when the parameter changes, so the dimming of
    // Amount and Jitter follows the template only after the groups are laid out again.
    auto grooveOn = [this] { return choiceParameterIndex ("groove-template", 4) != 0; };
    addControlGroup ("Time", false,
                     { { spec ("note-rate", "Clock", false, true), always },
                       { spec ("arp-rate-mult", "Rate", false, true), always },
                       { spec ("arp-gate", "Gate"), always },
                       { spec ("arp-repeats", "Repeats", false, true), always },
                       { spec ("groove-template", "Groove", false, true), always },
                       { spec ("groove-amount", "Amount"), grooveOn },
                       { spec ("groove-jitter", "Jitter"), grooveOn } });

    // Index 12 is the middle of the 25 choices, 0 to 24. At that setting Range and Dir are
    // disabled.
    auto shiftOn = [this] { return choiceParameterIndex ("arp-shift", 25) != 12; };
    addControlGroup ("Shift", false,
                     { { spec ("arp-shift", "Shift", true, true), always },
                       { spec ("arp-shift-cycles", "Range", false, true), shiftOn },
                       { spec ("arp-shift-dir", "Dir", false, true), shiftOn } });

    // Target is enabled only when the decay is above 0.005, so a value of practically zero counts
    // as no decay.
    addControlGroup ("Velocity", false,
                     { { spec ("arp-velocity", "Level"), always },
                       { spec ("arp-vel-decay", "Decay"), always },
                       { spec ("arp-vel-target", "Target"), [this] { return parameterValue ("arp-vel-decay") > 0.005f; } } });
}

void PatternPage::addControlGroup (const juce::String& title, bool hiddenWhileEditing, std::vector<ControlRow> rows)
{
    ControlGroup group { title, {}, {}, hiddenWhileEditing };

    for (auto& row : rows)
    {
        auto control = std::make_unique<ParameterControl> (state, row.spec);
        addChildComponent (*control);
        // The raw pointer has to be taken before the next line moves ownership into groupControls;
        // after the move, control is null.
        group.items.push_back ({ control.get(), row.isEnabled });
        groupControls.push_back (std::move (control));
    }

    groups.push_back (std::move (group));
}

// Fills cells of 56 by 64 row by row. An area 180 wide holds 3 columns, so the control with index
// 3 starts the second row. The height is not checked, so extra rows can run past the area.
void PatternPage::placeInCells (std::vector<std::unique_ptr<ParameterControl>>& controls, juce::Rectangle<int> area)
{
    // At least one column is kept, because a narrow area would otherwise lead to a division by
    // zero below.
    const int columns = juce::jmax (1, area.getWidth() / 56);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const int column = (int) i % columns, row = (int) i / columns;
        controls[i]->setBounds (area.getX() + 56 * column, area.getY() + 64 * row, 56, 64);
        controls[i]->setEnabled (true);
        controls[i]->setAlpha (1.0f);
        controls[i]->setVisible (true);
    }
}

// Hides every control and clears every group title first, then shows just what the current state
// needs. Without that first pass, controls from the previous view or lane would stay on screen.
void PatternPage::placeControls()
{
    auto hideAll = [] (std::vector<std::unique_ptr<ParameterControl>>& list)
    {
        for (auto& c : list)
            c->setVisible (false);
    };

    hideAll (sequenceControls);
    hideAll (sequenceSwitches);
    for (auto& lane : laneControls)
        hideAll (lane);
    hideAll (groupControls);
    for (auto& group : groups)
        group.titleArea = {};

    if (pickerOpen)
        return;

    auto& laneSet = laneControls[(size_t) juce::jlimit (0, 3, currentLane())];

    if (editing)
    {
        placeInCells (sequenceControls, sidePanelArea.withTrimmedTop (14));
        // Starts 23 below the anchor, under the lane panel's head; this must change together with
        // the space reserved in buildToolbarItems().
        placeInCells (laneSet, { sidePanelArea.getX(), lanePanelAnchorY + 23, sidePanelArea.getWidth(), 64 });

        if (view == 5)
            layoutControlGroups ({ arpArea.getX(), arpArea.getY() + 4, arpArea.getWidth(), arpArea.getHeight() - 8 });
        return;
    }

    if (view == 5)
        layoutControlGroups ({ arpArea.getX(), arpArea.getY() + 4, arpArea.getWidth(), arpArea.getHeight() - 4 });
    else if (view >= 1 && view <= 4)
        placeInCells (laneSet, laneSettingsArea.withHeight (juce::jmin (64, laneSettingsArea.getHeight())));
}

// Places the groups from left to right and starts a new row when one does not fit. Only the area's
// position and right edge are used, so rows may extend below it. A row takes 78 pixels: 14 for the
// title and 64 for the control.
void PatternPage::layoutControlGroups (juce::Rectangle<int> area)
{
    int x = area.getX(), y = area.getY();
    bool firstInRow = true;

    for (auto& group : groups)
    {
        // Skipped before x moves, so a hidden group leaves no hole.
        if (group.hiddenWhileEditing && editing)
            continue;

        const int width = 56 * (int) group.items.size();

        // The first group is never wrapped, even if it is too wide, which avoids an empty first
        // row. For example, Arp with three controls takes 168, so Time starts at 180 and its seven
        // controls need a right edge at 572 or more from the area's left to stay in the row.
        if (! firstInRow && x + width > area.getRight())
        {
            x = area.getX();
            y += 78;
        }

        group.titleArea = { x, y, width, 12 };

        for (size_t i = 0; i < group.items.size(); ++i)
        {
            auto& item = group.items[i];
            const bool enabled = item.isEnabled == nullptr || item.isEnabled();
            item.control->setBounds (x + 56 * (int) i, y + 14, 56, 64);
            item.control->setEnabled (enabled);
            item.control->setAlpha (enabled ? 1.0f : 0.35f);
            item.control->setVisible (true);
        }

        x += width + 12;
        firstInRow = false;
    }
}
} // namespace vantorel
