/*
 * Lists the routes of one source by reading the modulation matrix, and turns mouse gestures into
 * calls on the processor. Edits never touch rows directly: they go to the processor, and
 * rebuildRows then reads the result back, which is also how the timer picks up changes made
 * elsewhere. Painting and hit testing share the same geometry methods, and these depend on the
 * number of rows, so the layout moves whenever a route comes or goes. showForSource has to set the
 * source first; while sourceIndex is -1, the list stays empty and edits are ignored.
 */
#include "ui/routing/ModulationAssignmentPanel.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// An amount smaller than this counts as no route. The same margin decides whether a value is at
// its default.
constexpr float routeEpsilon = 0.000001f;
// Indexed by the Part enum, like the captions below: amount, minimum, maximum, curve.
constexpr float partDefaults[] = { 0.0f, 0.0f, 1.0f, 0.5f };
const char* const partCaptions[] = { "AMT", "MIN", "MAX", "CRV" };

struct GroupRule
{
    // Specific prefixes must stand before general ones: "osc1-fx-send" reaches Routing only
    // because it is listed ahead of "osc".
    const char* prefix;
    // Must match a name in groupOrder exactly, or buildDestinationMenu finds no submenu for the
    // destination and leaves it out.
    const char* group;
};

// First match wins; the empty prefix at the end takes everything else.
const GroupRule groupRules[] = {
    { "route-", "Routing" },          { "osc1-fx-send", "Routing" },    { "osc2-fx-send", "Routing" },
    { "osc3-fx-send", "Routing" },    { "noise-fx-send", "Routing" },   { "noise2-fx-send", "Routing" },
    { "noise3-fx-send", "Routing" },  { "sub-fx-send", "Routing" },     { "filter1-fx-send", "Routing" },
    { "filter2-fx-send", "Routing" }, { "filter3-fx-send", "Routing" }, { "fx-send", "Routing" },
    { "osc", "Oscillators" },         { "ring-", "Oscillators" },       { "sub-", "Oscillators" },
    { "unison-", "Voice" },           { "semitones", "Voice" },         { "porta-", "Voice" },
    { "bend-range", "Voice" },        { "vel-", "Voice" },              { "velocity-curve", "Voice" },
    { "voice-stereo", "Voice" },      { "pitch", "Voice" },             { "filter", "Filters" },
    { "cutoff", "Filters" },          { "res", "Filters" },             { "noise-gate", "Master" },
    { "noise", "Noise" },             { "modenv", "Modulators" },       { "lfo", "Modulators" },
    { "macro", "Modulators" },        { "track", "Modulators" },        { "seq-", "Pattern" },
    { "groove-", "Pattern" },         { "arp-", "Pattern" },            { "transient-", "Effects" },
    { "fx-", "Effects" },             { "", "Master" },
};

// Sets the order of the submenus in the destination menu.
const char* const groupOrder[] = { "Oscillators", "Noise", "Filters", "Voice", "Routing",
                                   "Effects",     "Master", "Pattern", "Modulators" };

bool isSelfModPair (int source, int destination)
{
    for (const auto& pair : selfModPairs)
        if (pair.source == source && pair.destination == destination)
            return true;
    return false;
}
} // namespace

ModulationAssignmentPanel::ModulationAssignmentPanel (VantorelProcessor& p) : processor (p)
{
    // Focus is needed for Escape to reach keyPressed. The panel stays hidden until showForSource
    // opens it.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

// The timer is stopped here, before the members its callback reads are destroyed.
ModulationAssignmentPanel::~ModulationAssignmentPanel() { stopTimer(); }

//==============================================================================
void ModulationAssignmentPanel::rebuildRows()
{
    rows.clear();
    if (sourceIndex < 0)
        return;
    // Rows come out in destination order, one for each amount that is not practically zero. A
    // route at zero is left out even if its range or curve has been changed.
    const auto& matrix = processor.getModulationMatrix();
    const auto* const destinations = modDestinationIds();
    for (int d = 0; d < numModDestinations; ++d)
    {
        const auto& cell = matrix.cell (sourceIndex, d);
        // Each field is loaded on its own with relaxed ordering, so a row read during a change may
        // mix old and new values. That is acceptable for display, since a later refresh reads them
        // again.
        const float amount = cell.amount.load (std::memory_order_relaxed);
        if (std::abs (amount) < routeEpsilon)
            continue;
        rows.push_back ({ d, destinations[d], amount, cell.min.load (std::memory_order_relaxed),
                          cell.max.load (std::memory_order_relaxed), cell.curve.load (std::memory_order_relaxed),
                          cell.via.load (std::memory_order_relaxed) });
    }
}

juce::RangedAudioParameter* ModulationAssignmentPanel::polarityParameter() const
{
    // Returns null for sources that are not macros, and callers take null to mean there is no
    // polarity switch. The number in the id is the index minus 14, so index 16, if it is a macro,
    // looks up "macro2-bipolar". The 14 is tied to where the macros start, so moving srcMacro1
    // means changing it too.
    if (sourceIndex < srcMacro1 || sourceIndex >= srcMacro1 + numSourceMacros)
        return nullptr;
    return processor.getParameterState().getParameter ("macro" + juce::String (sourceIndex - 14) + "-bipolar");
}

bool ModulationAssignmentPanel::macroBipolar() const
{
    const auto* parameter = polarityParameter();
    // A missing parameter reads as unipolar; otherwise the normalised value is split at one half.
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

void ModulationAssignmentPanel::showForSource (int index)
{
    if (index < 0 || index >= numModSources)
    {
        close();
        return;
    }
    sourceIndex = index;
    sourceId = modSourceIds[index];
    // Dropping a drag in progress keeps it from writing to the newly shown source.
    dragRow = -1;
    dragPart = noPart;
    dragDestination = -1;
    // Rows and polarity are read before the panel becomes visible, so the first paint is complete
    // and the first tick finds nothing new.
    rebuildRows();
    lastBipolar = macroBipolar();
    setVisible (true);
    toFront (false);
    // JUCE expects a component to be on screen before it takes the focus.
    if (isShowing())
        grabKeyboardFocus();
    // The panel appeared under a pointer that may not have moved; the fake move makes JUCE work
    // out again which component is below it.
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
    // Refreshing is capped at 12 times a second: 60 fps gives 1000 / 12 = 83 ms, and 5 fps gives
    // 200 ms. A rate below 1 also stops a timer left running from an earlier opening and avoids
    // dividing by zero.
    const int fps = FrameTimer::framesPerSecond();
    if (fps >= 1)
        startTimer (1000 / std::min (fps, 12));
    else
        stopTimer();
    repaint();
}

void ModulationAssignmentPanel::close()
{
    stopTimer();
    setVisible (false);
    // With the index at -1, a destination menu still open can no longer add a route, because its
    // callback compares the source it was opened for.
    sourceIndex = -1;
    sourceId = {};
    rows.clear();
    dragRow = -1;
    dragPart = noPart;
    dragDestination = -1;
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

//==============================================================================
juce::Rectangle<int> ModulationAssignmentPanel::cardBounds() const
{
    // The 66 is made up of 34 above the rows and 32 below for the add button, so three rows give
    // 126. An empty list keeps the space of one row. The card is centred, so each added row also
    // moves the existing ones up by 10.
    const int cardHeight = 20 * std::max ((int) rows.size(), 1) + 66;
    return { getWidth() / 2 - 210, getHeight() / 2 - cardHeight / 2, 420, cardHeight };
}

juce::Rectangle<int> ModulationAssignmentPanel::rowBounds (int row) const
{
    return { getWidth() / 2 - 200, cardBounds().getY() + 34 + 20 * row, 400, 20 };
}

juce::Rectangle<int> ModulationAssignmentPanel::valueCell (int row, int part) const
{
    // The four cells start at -26, 26, 78 and 130 from the centre, and the last ends at 182, just
    // where the remove cross begins.
    return { getWidth() / 2 - 26 + 52 * part, rowBounds (row).getY(), 52, 20 };
}

juce::Rectangle<int> ModulationAssignmentPanel::removeCross (int row) const
{
    return { getWidth() / 2 + 182, rowBounds (row).getY(), 18, 20 };
}

juce::Rectangle<int> ModulationAssignmentPanel::addButton() const
{
    const auto card = cardBounds();
    return { getWidth() / 2 - 200, card.getBottom() - 32, 400, std::min (card.getHeight() - 20, 22) };
}

juce::Rectangle<int> ModulationAssignmentPanel::polaritySwitch() const
{
    // An empty rectangle contains no point, so mouseDown needs no macro test of its own before
    // handling the switch.
    if (polarityParameter() == nullptr)
        return {};
    return { getWidth() / 2 - 72, cardBounds().getY() + 14, 46, 16 };
}

float ModulationAssignmentPanel::partValue (const AssignmentRow& row, int part) const
{
    switch (part)
    {
        case amountPart: return row.amount;
        case minimumPart: return row.minimum;
        case maximumPart: return row.maximum;
        default: return row.curve;
    }
}

//==============================================================================
void ModulationAssignmentPanel::paint (juce::Graphics& g)
{
    using namespace routingColours;
    // The whole component is tinted, not just the card, which dims the editor behind it.
    g.fillAll (palette.background.withAlpha (0.72f));

    const auto card = cardBounds();
    fillWithEdge (g, card.toFloat(), palette.controlFill, outline());

    const int W = getWidth();
    const juce::Rectangle<int> title (W / 2 - 200, card.getY() + 10, 400, std::min (card.getHeight() - 20, 24));
    g.setColour (accent());
    g.setFont (fontFor (11.0f, true, 0.0f, 1));
    g.drawText (sourceId.toUpperCase() + "  ASSIGNMENTS", title, juce::Justification::centredLeft, false);

    if (const auto box = polaritySwitch().toFloat(); ! box.isEmpty())
    {
        const bool bipolar = macroBipolar();
        const float corner = themeMetrics.controlCorner;
        g.setColour (bipolar ? secondCyan().withAlpha (0.22f) : wellFillColour());
        g.fillRoundedRectangle (box, corner);
        g.setColour (bipolar ? secondCyan() : outline());
        g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);
        g.setColour (bipolar ? text() : dimText());
        g.setFont (fontFor (8.5f, true, 0.0f, 1));
        g.drawText (bipolar ? "BIPOLAR" : "UNIPOLAR", box, juce::Justification::centred, false);
    }

    g.setFont (namedFont (namedFontCaption));
    g.setColour (dimText());
    for (int j = 0; j < 4; ++j)
        g.drawText (partCaptions[j], juce::Rectangle<int> (W / 2 - 26 + 52 * j, card.getY() + 10, 52, 24),
                    juce::Justification::centred, false);

    const auto valueFont = fontFor (9.5f, false, 0.0f, 1);
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const auto band = rowBounds (i);
        if (i % 2 == 1)
        {
            g.setColour (palette.controlFill);
            g.fillRect (band);
        }
        g.setColour (text());
        g.setFont (namedFont (namedFontControl));
        g.drawText (prettyParameterId (row.destinationId).toUpperCase(), juce::Rectangle<int> (W / 2 - 196, band.getY(), 396, 20),
                    juce::Justification::centredLeft, true);

        g.setFont (valueFont);
        for (int j = 0; j < 4; ++j)
        {
            const float v = partValue (row, j);
            const auto cell = valueCell (i, j);
            const juce::Rectangle<int> box (cell.getX() + 2, cell.getY() + 3, 48, 14);
            // Values at their default are faint and have no well, so a curve of 0.5 recedes while
            // 0.6 stands out. The amount always gets a well, because rebuildRows drops rows whose
            // amount is within the same margin of zero.
            if (std::abs (v - partDefaults[j]) < routeEpsilon)
            {
                g.setColour (dimText().withAlpha ((juce::uint8) 140));
            }
            else
            {
                g.setColour (wellFillColour());
                g.fillRoundedRectangle (box.toFloat(), themeMetrics.fieldCorner);
                g.setColour (text());
            }
            g.drawText (juce::String (v, 2), box, juce::Justification::centred, false);
        }
        g.setColour (dimText());
        g.drawText ("X", removeCross (i), juce::Justification::centred, false);
    }

    const auto button = addButton();
    g.setColour (outline());
    // The outline is drawn 2 short at top and bottom, but the clickable area is the full button
    // rectangle.
    g.drawRoundedRectangle (juce::Rectangle<float> ((float) button.getX(), (float) button.getY() + 2.0f, 400.0f,
                                                    (float) std::max (0, button.getHeight() - 4)),
                            themeMetrics.controlCorner, 1.0f);
    g.setColour (secondCyan());
    g.setFont (namedFont (namedFontTab));
    g.drawText ("+  ADD DESTINATION", button, juce::Justification::centred, false);
}

//==============================================================================
void ModulationAssignmentPanel::applyPart (int destinationIndex, int part, float value)
{
    // Writes one part of a route to the processor. Callers must rebuild the rows afterwards to see
    // the value that was stored.
    if (sourceIndex < 0 || destinationIndex < 0 || destinationIndex >= numModDestinations)
        return;
    const juce::String destination (modDestinationIds()[destinationIndex]);
    if (part == amountPart)
    {
        // The amount is signed and runs from -1 to 1; the three shape parts below run from 0 to 1.
        processor.setRouteAmount (sourceId, destination, juce::jlimit (-1.0f, 1.0f, value));
        return;
    }
    // The shape is set as a whole, so the current one is read first to keep the two parts that are
    // not being edited. Minimum and maximum are clamped separately and are not compared with each
    // other.
    auto shape = processor.getRouteShape (sourceId, destination);
    const float v = juce::jlimit (0.0f, 1.0f, value);
    if (part == minimumPart)
        shape.min = v;
    else if (part == maximumPart)
        shape.max = v;
    else
        shape.curve = v;
    processor.setRouteShape (sourceId, destination, shape);
}

void ModulationAssignmentPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Hits are tested from the outside in, and each one handled returns at once.
    if (! cardBounds().contains (p))
    {
        close();
        return;
    }
    if (addButton().contains (p))
    {
        offerDestinations();
        return;
    }
    if (polaritySwitch().contains (p))
    {
        // The processor takes a macro number counted from zero. The switch has an area only for
        // macros, so the subtraction cannot go negative here.
        processor.toggleMacroPolarity (sourceIndex - srcMacro1);
        repaint();
        return;
    }
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        if (removeCross (i).contains (p))
        {
            // Removing a route means setting its amount to zero; its range and curve are not reset
            // here.
            processor.setRouteAmount (sourceId, rows[(size_t) i].destinationId, 0.0f);
            rebuildRows();
            repaint();
            // rebuildRows has just replaced the vector this loop walks, so the loop must not go
            // on.
            return;
        }
        for (int j = 0; j < 4; ++j)
            if (valueCell (i, j).contains (p))
            {
                // The starting value and height are kept so that mouseDrag can work from the whole
                // distance and collect no rounding from move to move.
                dragRow = i;
                dragPart = j;
                dragDestination = rows[(size_t) i].destinationIndex;
                dragStartValue = partValue (rows[(size_t) i], j);
                dragStartY = p.y;
                return;
            }
    }
}

void ModulationAssignmentPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragDestination < 0 || dragPart == noPart)
        return;
    // Screen y grows downwards, so dragging up raises the value: 50 pixels up from 0.2 gives 0.5,
    // or 0.275 with Shift. The step applies to the full distance since the press, so changing
    // Shift during a drag makes the value jump.
    const float step = e.mods.isShiftDown() ? 0.0015f : 0.006f;
    applyPart (dragDestination, dragPart, dragStartValue + (float) (dragStartY - e.getPosition().y) * step);
    // An amount dragged onto zero loses its row, but dragDestination still names the destination,
    // so moving further brings it back.
    rebuildRows();
    repaint();
}

void ModulationAssignmentPanel::mouseUp (const juce::MouseEvent&)
{
    dragRow = -1;
    dragPart = noPart;
    dragDestination = -1;
}

void ModulationAssignmentPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    for (int i = 0; i < (int) rows.size(); ++i)
        for (int j = 0; j < 4; ++j)
            if (valueCell (i, j).contains (p))
            {
                // Resetting the amount sets it to zero, which removes the route; the other parts
                // return to full range and a curve of 0.5.
                applyPart (rows[(size_t) i].destinationIndex, j, partDefaults[j]);
                // Without this, further movement could write a value based on the earlier press
                // over the default.
                dragRow = -1;
                dragPart = noPart;
                dragDestination = -1;
                rebuildRows();
                repaint();
                return;
            }
}

bool ModulationAssignmentPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a plain Escape closes the panel. Returning false for other keys lets JUCE offer them to
    // the parent components.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
    {
        close();
        return true;
    }
    return false;
}

//==============================================================================
juce::String ModulationAssignmentPanel::destinationGroup (const juce::String& destinationId)
{
    // Walks the table from the top, so an id starting with "noise-gate" lands in Master before the
    // plain "noise" rule can claim it.
    for (const auto& rule : groupRules)
        if (destinationId.startsWith (rule.prefix))
            return rule.group;
    return "Master";
}

juce::PopupMenu ModulationAssignmentPanel::buildDestinationMenu() const
{
    juce::PopupMenu menu;
    if (sourceIndex < 0)
        return menu;
    const auto& matrix = processor.getModulationMatrix();
    const auto* const destinations = modDestinationIds();
    // One submenu for each entry of groupOrder, at the same index. They are filled completely
    // before being attached, since addSubMenu takes its menu by value.
    juce::PopupMenu groups[std::size (groupOrder)];
    bool filled[std::size (groupOrder)] = {};
    for (int d = 0; d < numModDestinations; ++d)
    {
        // Pairs listed as self-modulation are not offered at all, whereas destinations already
        // routed stay in the menu, greyed out.
        if (isSelfModPair (sourceIndex, d))
            continue;
        const juce::String id (destinations[d]);
        const auto group = destinationGroup (id);
        for (size_t k = 0; k < std::size (groupOrder); ++k)
            if (group == groupOrder[k])
            {
                const bool free = std::abs (matrix.cell (sourceIndex, d).amount.load()) <= routeEpsilon;
                // Item ids start at 1 because JUCE reports 0 for a menu closed without a choice.
                // Destination 0 therefore has id 1, and applyDestinationResult subtracts it again.
                groups[k].addItem (d + 1, prettyParameterId (id), free);
                filled[k] = true;
                break;
            }
    }
    // Groups that received no destination are left out rather than shown empty.
    for (size_t k = 0; k < std::size (groupOrder); ++k)
        if (filled[k])
            menu.addSubMenu (juce::String (groupOrder[k]).toUpperCase(), groups[k]);
    return menu;
}

void ModulationAssignmentPanel::applyDestinationResult (int result)
{
    if (result < 1 || result > numModDestinations || sourceIndex < 0)
        return;
    // A new route starts at 0.25, since one at zero would not be listed and could not be dragged.
    processor.setRouteAmount (sourceId, modDestinationIds()[result - 1], 0.25f);
    rebuildRows();
    repaint();
}

void ModulationAssignmentPanel::offerDestinations()
{
    auto menu = buildDestinationMenu();
    // The pointer turns null if the panel is deleted before the menu reports back.
    juce::Component::SafePointer<ModulationAssignmentPanel> panel (this);
    const int shownSource = sourceIndex;
    showMenuAtMouse (menu, this, [panel, shownSource] (int result) {
        // A pick for a source the panel no longer shows adds nothing.
        if (panel != nullptr && panel->sourceIndex == shownSource)
            panel->applyDestinationResult (result);
    });
}

//==============================================================================
bool ModulationAssignmentPanel::refreshTick()
{
    // Compares the rows before and after a fresh read and repaints only on a difference. Edits
    // made in the panel have already rebuilt the rows, so they do not show up as changes here. The
    // comparison includes via, which is not drawn, so a change to it also repaints.
    const auto before = rows;
    rebuildRows();
    const bool bipolar = macroBipolar();
    const bool changed = rows != before || bipolar != lastBipolar;
    lastBipolar = bipolar;
    if (changed)
        repaint();
    return changed;
}

void ModulationAssignmentPanel::timerCallback()
{
    // isShowing also covers hidden parents, so no matrix scan is done while the panel cannot be
    // seen.
    if (isVisible() && isShowing())
        refreshTick();
}
} // namespace vantorel
