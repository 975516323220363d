/*
 * Shows a row of effect cards with an editor, a flow view and a tail section below, and turns
 * mouse input into slot and parameter changes. zoneAt maps a point to a zone; mouseDown acts on it
 * at once, while drops and opening the palette are settled in mouseUp. A timer polls the
 * parameters: tickAt compares them with cached types, lanes and live states, rebuilds the controls
 * when the structure changed and repaints. It runs slowly when idle and at frame rate while a
 * pulse or flash fades.
 */
#include "ui/effects/FxRackPage.h"

#include "ui/effects/FxControlTemplates.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StyleKeys.h"

namespace vantorel
{
namespace
{
constexpr int cardRowHeight = 86;
constexpr int idleFramesPerSecond = 12;
constexpr int dragDeadZone = 4;

// Whole milliseconds: 12 fps gives 83. Zero means no timer, which the callers turn into stopTimer.
int periodOf (int fps) { return fps >= 1 ? 1000 / fps : 0; }

// Each style property is written (and the control repainted) only when it changes.
bool setModuleOff (juce::Component& c, bool moduleOff)
{
    // The contains test forces the first write: a missing property would read as false, so a first
    // false would be lost.
    auto& props = c.getProperties();
    if (props.contains (styleKeys::moduleOff) && (bool) props[styleKeys::moduleOff] == moduleOff)
        return false;
    props.set (styleKeys::moduleOff, moduleOff);
    c.repaint();
    return true;
}

bool setPanelAccentValue (juce::Component& c, juce::Colour accent)
{
    auto& props = c.getProperties();
    const int argb = (int) accent.getARGB();
    if (props.contains (styleKeys::panelAccent) && (int) props[styleKeys::panelAccent] == argb)
        return false;
    props.set (styleKeys::panelAccent, argb);
    c.repaint();
    return true;
}

bool setControlState (juce::Component& c, bool moduleOff, juce::Colour accent)
{
    // Both setters must run. The off state is set first, and the accent call is the left operand
    // of ||, so neither is skipped.
    const bool offChanged = setModuleOff (c, moduleOff);
    return setPanelAccentValue (c, accent) || offChanged;
}
} // namespace

FxRackPage::FxRackPage (VantorelProcessor& p) : processor (p), parameters (p.getParameterState())
{
    setWantsKeyboardFocus (false);

    busStrip = std::make_unique<BusStrip> (processor, BusStrip::rackFaders());
    busStrip->onPress = [this] { flashDenied (tailTarget); };
    addAndMakeVisible (*busStrip);

    struct TailEntry
    {
        TailTab tab;
        const char* id;
        const char* caption;
        bool bipolar;
    };
    static const TailEntry tailEntries[] = {
        { TailTab::Place, "fx-lane-a-pan", "A Pan", true },
        { TailTab::Place, "fx-lane-a-width", "A Width", true },
        { TailTab::Place, "fx-lane-a-mute", "A Mute", false },
        { TailTab::Place, "fx-lane-b-pan", "B Pan", true },
        { TailTab::Place, "fx-lane-b-width", "B Width", true },
        { TailTab::Place, "fx-lane-b-mute", "B Mute", false },
        { TailTab::Eq, "eq-low", "Low", true },
        { TailTab::Eq, "eq-mid", "Mid", true },
        { TailTab::Eq, "eq-high", "High", true },
        { TailTab::Eq, "multiband-low", "MB Low", true },
        { TailTab::Eq, "multiband-mid", "MB Mid", true },
        { TailTab::Eq, "multiband-high", "MB High", true },
        { TailTab::Eq, "eq-mid-freq", "Mid Freq", false },
        { TailTab::Dyn, "compressor-threshold", "Thresh", false },
        { TailTab::Dyn, "compressor-ratio", "Ratio", false },
        { TailTab::Dyn, "compressor-release", "Release", false },
        { TailTab::Dyn, "sidechain-mix", "Sidechain", false },
        { TailTab::Dyn, "transient-attack", "Trans Att", true },
        { TailTab::Dyn, "transient-sustain", "Trans Sus", true },
    };
    for (const auto& e : tailEntries)
    {
        ControlSpec spec;
        spec.parameterId = e.id;
        spec.caption = e.caption;
        spec.bipolar = e.bipolar;
        addTailControl (e.tab, spec);
    }

    for (int i = 0; i < numFxSlots; ++i)
    {
        // After the per-slot parameters the id table holds one type id per slot, then one lane id
        // per slot: with 6 slots, slot 2 has its type at base + 2 and its lane at base + 8.
        typeParams[(size_t) i] = parameter (fxSlotParamIds[numFxSlots * fxParamsPerSlot + i]);
        laneParams[(size_t) i] = parameter (fxSlotParamIds[numFxSlots * fxParamsPerSlot + numFxSlots + i]);
    }
    for (int i = 0; i < numFxSlots; ++i)
    {
        // Seeds the caches so that the first tick does not take the present types and lanes for a
        // change and rebuild again.
        cachedTypes[(size_t) i] = slotType (i);
        cachedLanes[(size_t) i] = slotLane (i);
    }

    chosenSlot = juce::jmax (0, selectedSlot());

    rebuildSlotControls();
    rebuildEditorControls();
    refreshTailVisibility();
    updateControlStates();
    runAtIdleRate();
}

FxRackPage::~FxRackPage()
{
    stopTimer();
    // An open palette must not call back into a page that is gone.
    if (SelectionPanel::instance != nullptr)
        SelectionPanel::instance->forget (this);
}

//==============================================================================
juce::RangedAudioParameter* FxRackPage::parameter (const char* id) const
{
    return id != nullptr ? parameters.getParameter (id) : nullptr;
}

// A missing parameter reads as off here but as on in switchOnOrMissing, which keeps controls
// without a switch from being dimmed. Exactly 0.5 is off in both.
bool FxRackPage::switchIsOn (const char* id) const
{
    auto* p = parameter (id);
    return p != nullptr && p->getValue() > 0.5f;
}

bool FxRackPage::switchOnOrMissing (const char* id) const
{
    auto* p = parameter (id);
    return p == nullptr || p->getValue() > 0.5f;
}

void FxRackPage::writeSwitch (const char* id, bool on)
{
    if (auto* p = parameter (id))
        setParameterAsGesture (*p, on ? 1.0f : 0.0f);
}

void FxRackPage::writeAsGesture (juce::RangedAudioParameter* p, float normalised)
{
    if (p != nullptr)
        setParameterAsGesture (*p, normalised);
}

juce::Colour FxRackPage::laneColour (int lane) const
{
    return lane == 1 ? routingColours::cyan() : lane == 2 ? defaultAccent : routingColours::secondaryText();
}

// Lane 1, or a slot without a lane parameter, is cyan. Lanes 0 and 2 and indexes outside the rack
// take the default accent, while laneColour gives lane 0 a colour of its own.
juce::Colour FxRackPage::slotAccent (int slot) const
{
    const bool laneA = slot >= 0 && slot < numFxSlots && (laneParams[(size_t) slot] == nullptr || slotLane (slot) == 1);
    return laneA ? routingColours::cyan() : defaultAccent;
}

//==============================================================================
juce::Rectangle<int> FxRackPage::areaBounds (int area) const
{
    const int h = juce::jmax (0, getHeight() - cardRowHeight);
    switch (area)
    {
        case 0: return { unitLeft (0), cardRowHeight, unitLeft (9) - unitLeft (0), h };
        case 1: return { unitLeft (9), cardRowHeight, unitLeft (12) - unitLeft (9), h };
        case 2: return { unitLeft (12), cardRowHeight, juce::jmax (0, getWidth() - unitLeft (12)), h };
        default: return {};
    }
}

juce::Rectangle<int> FxRackPage::cardBounds (int slot) const
{
    const int i = juce::jlimit (0, numFxSlots - 1, slot);
    // A card is three units wide and ends where the next begins, so neighbours leave no gap; the
    // last one takes the rest of the width.
    const int x = unitLeft (3 * i);
    const int right = i == numFxSlots - 1 ? getWidth() : unitLeft (3 * i + 3);
    return { x, 0, juce::jmax (0, right - x), cardRowHeight };
}

juce::Rectangle<int> FxRackPage::cardHeaderBounds (int slot) const
{
    return cardBounds (slot).withHeight (16);
}

std::vector<juce::Rectangle<int>> FxRackPage::tailTabCells() const
{
    // The tabs get the page width minus 706. Dividing the rest by the cells still to come puts the
    // remainder in the last ones: at width 1021, 315 splits into 78, 79, 79, 79. zoneAt repeats
    // this width in its tab test, so both must change together.
    const int t = juce::jmax (0, juce::jmax (0, juce::jmax (0, getWidth() - 678) - 8) - 20);
    std::vector<juce::Rectangle<int>> cells;
    int x = 682, rest = t;
    for (int i = 0; i < 4; ++i)
    {
        const int w = rest / (4 - i);
        cells.push_back ({ x, 88, w, 20 });
        x += w;
        rest -= w;
    }
    return cells;
}

// The first hit wins, so order decides overlaps: the small buttons come before the header strip,
// and the header before the body. A point in the card row or the flow column does not reach the
// tail tests.
FxRackPage::Zone FxRackPage::zoneAt (juce::Point<int> p) const
{
    const int W = getWidth(), H = getHeight();
    const auto in = [p] (int x0, int x1, int y0, int y1) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; };

    if (p.x >= 0 && p.x < W && p.y >= 0 && p.y < cardRowHeight)
    {
        int i = 0;
        while (i < numFxSlots - 1 && p.x >= cardBounds (i).getRight())
            ++i;
        // An empty card is header all over, so a press anywhere on it can lead to the palette.
        if (slotType (i) == 0)
            return { ZoneKind::CardHeader, i };

        const auto card = cardBounds (i);
        const int r = card.getRight(), x0 = card.getX();
        const int perNote = runsPerNote (i) ? 1 : 0;
        if (in (r - 16, r - 4, 2, 14))
            return { ZoneKind::Lamp, i };
        if (in (r - 31, r - 19, 2, 14))
            return { ZoneKind::Remove, i };
        if (in (r - 55, r - 43, 1, 15))
            return { ZoneKind::PreviousType, i };
        if (juce::Rectangle<int> (r - 46, 1, 12, 14).contains (p))
            return { ZoneKind::NextType, i };
        // The badge is 34 wide for per-note slots, else 18. It is tested before the grip, whose
        // last pixel column it overlaps.
        if (juce::Rectangle<int> (x0 + 15, -1, 18 + 16 * perNote, 18).contains (p))
            return { ZoneKind::LaneBadge, i };
        if (juce::Rectangle<int> (x0 + 1, -1, 15, 18).contains (p))
            return { ZoneKind::Grip, i };
        if (cardHeaderBounds (i).contains (p))
            return { ZoneKind::CardHeader, i };
        return { ZoneKind::CardBody, i };
    }

    if (p.x >= 508 && p.x < 678 && p.y >= cardRowHeight && p.y < H)
    {
        const auto layout = computeFlowLayout();
        if (layout.chainToggle.expanded (2).contains (p))
            return { ZoneKind::ChainToggle, 0 };
        for (const auto& card : layout.cards)
            if (card.bounds.contains (p))
                return { ZoneKind::FlowCard, card.slot };
        return {};
    }

    if (in (W - 25, W - 1, cardRowHeight, 110))
        return { ZoneKind::TailLamp, 0 };

    if (p.x > 681 && p.y >= 88 && p.y < 108 && p.x < 682 + juce::jmax (0, (W - 678) - 28))
    {
        const auto cells = tailTabCells();
        for (int i = 0; i < (int) cells.size(); ++i)
            if (cells[(size_t) i].contains (p))
                return { ZoneKind::TailTab, i };
    }
    return {};
}

//==============================================================================
void FxRackPage::resized()
{
    for (int i = 0; i < numFxSlots; ++i)
    {
        const auto card = cardBounds (i);
        int j = 0;
        // Cells of 56 by 64, centred as a block of three: 168 wide, so a card of 170 leaves 1
        // pixel on the left.
        for (auto& c : cardControls[(size_t) i])
            c->setBounds (card.getX() + (card.getWidth() - 168) / 2 + 56 * j++, 18, 56, 64);
    }

    layoutEditor();
    layoutTail();

    const int c = juce::jmax (0, getHeight() - 110);
    // At most 132 high, centred below y = 110: height 320 gives c = 210, d = 132 and a top of 149.
    // In a very low page d turns negative, hence the jmax below.
    const int d = juce::jmin (c - 4, 132);
    busStrip->setBounds (679, 110 + (c - d) / 2, 336, juce::jmax (0, d));
}

//==============================================================================
void FxRackPage::mouseMove (const juce::MouseEvent& e)
{
    mousePosition = e.getPosition();
    const auto z = zoneAt (mousePosition);
    if (z != hover)
    {
        hover = z;
        repaint();
    }
}

void FxRackPage::mouseExit (const juce::MouseEvent&)
{
    const bool was = hover.kind != ZoneKind::None;
    hover = {};
    if (was)
        repaint();
}

void FxRackPage::mouseDown (const juce::MouseEvent& e)
{
    pressPosition = mousePosition = e.getPosition();
    const auto z = zoneAt (pressPosition);
    pressKind = z.kind;
    // Must be read before selectSlot changes the selection: mouseUp uses it to tell a press on an
    // already selected header, which opens the palette, from one that just selects.
    pressedSelected = selectedSlot() == z.index;

    auto* panel = SelectionPanel::instance;
    // With the palette open, a press just closes it. Clearing pressKind keeps mouseUp from opening
    // it again on the same click.
    if (paletteSlot >= 0 && panel != nullptr && panel->isOpen())
    {
        panel->dismiss();
        paletteSlot = -1;
        pressKind = ZoneKind::None;
        repaint();
        return;
    }

    const int i = z.index;
    switch (z.kind)
    {
        case ZoneKind::Grip:
        case ZoneKind::CardHeader:
            dragging = false;
            dragSlot = slotType (i) != 0 ? i : -1;
            selectSlot (i);
            break;
        case ZoneKind::Lamp:
            setSlotOn (i, ! isSlotOn (i));
            selectSlot (i);
            updateControlStates();
            break;
        case ZoneKind::Remove:
            removeSlot (i);
            break;
        case ZoneKind::LaneBadge:
            // Cycles 0, 1, 2, 0. Per-note slots keep their lane, but the press still selects them.
            if (slotType (i) != 0 && ! runsPerNote (i))
                setLane (i, slotLane (i) == 0 ? 1 : slotLane (i) == 1 ? 2 : 0);
            selectSlot (i);
            break;
        case ZoneKind::CardBody:
        case ZoneKind::FlowCard:
            selectSlot (i);
            break;
        case ZoneKind::PreviousType:
        case ZoneKind::NextType:
            cycleSlotType (i, z.kind == ZoneKind::NextType ? 1 : -1);
            break;
        case ZoneKind::TailTab:
            // The cell index is cast straight to the enum, so the four cells must follow the order
            // of TailTab.
            tailTab = (TailTab) juce::jlimit (0, 3, i);
            refreshTailVisibility();
            break;
        case ZoneKind::TailLamp:
            if (auto* s = parameter (tailSwitchId()))
            {
                setParameterAsGesture (*s, s->getValue() > 0.5f ? 0.0f : 1.0f);
                startPulse (tailTarget);
            }
            break;
        case ZoneKind::ChainToggle:
            if (auto* chain = parameter ("fx-chain-ab"))
                setParameterAsGesture (*chain, chain->getValue() > 0.5f ? 0.0f : 1.0f);
            break;
        case ZoneKind::None:
            break;
    }
    repaint();
}

void FxRackPage::mouseDrag (const juce::MouseEvent& e)
{
    mousePosition = e.getPosition();
    // The dead zone counts until the drag has started; moving back near the press point later does
    // not end it.
    if (dragSlot < 0 || (! dragging && (int) mousePosition.getDistanceFrom (pressPosition) < dragDeadZone))
        return;

    dragging = true;
    const auto p = mousePosition;
    // The target is either a column or a lane. Setting one clears the other, so mouseUp applies at
    // most one.
    if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y <= cardRowHeight - 1)
    {
        int column = 0;
        while (column < numFxSlots - 1 && p.x >= unitLeft (3 * column + 3))
            ++column;
        dropColumn = column;
        dropLane = -1;
    }
    else
    {
        dropColumn = -1;
        dropLane = laneZoneAt (p);
    }
    repaint();
}

void FxRackPage::mouseUp (const juce::MouseEvent&)
{
    // Opens on release without a drag, when the slot was already selected or the chosen slot is
    // empty. The grip shares the drag code but has its own pressKind, so clicking it does not open
    // the palette.
    if (! dragging && pressKind == ZoneKind::CardHeader && (pressedSelected || slotType (chosenSlot) == 0))
    {
        openPalette (chosenSlot);
    }
    else if (dragSlot >= 0 && dragging)
    {
        if (dropLane >= 0 && slotType (dragSlot) != 0)
            setLane (dragSlot, dropLane);
        if (dropColumn >= 0)
            moveSlot (dragSlot, dropColumn);
        rebuildSlotControls();
        rebuildEditorControls();
    }

    dragSlot = -1;
    dragging = false;
    pressKind = ZoneKind::None;
    dropColumn = dropLane = -1;
    repaint();
}

//==============================================================================
int FxRackPage::idleTimerMs() const
{
    return periodOf (juce::jmin (FrameTimer::framesPerSecond(), idleFramesPerSecond));
}

void FxRackPage::runAtIdleRate()
{
    if (const int ms = idleTimerMs(); ms > 0)
        startTimer (ms);
    else
        stopTimer();
}

void FxRackPage::runAtFrameRate()
{
    if (const int ms = periodOf (FrameTimer::framesPerSecond()); ms > 0)
        startTimer (ms);
    else
        stopTimer();
}

void FxRackPage::startPulse (int target)
{
    pulseTarget = target;
    pulseAmount = 1.0f;
    // Without this reset the first step would count the time since the last idle tick, up to about
    // 83 ms of a 200 ms pulse.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    runAtFrameRate();
    repaint();
}

void FxRackPage::flashDenied (int target)
{
    if (target == tailTarget)
    {
        if (switchOnOrMissing (tailSwitchId()))
            return;
    }
    else
    {
        if (target < 0 || target >= numFxSlots || slotType (target) == 0 || slotIsLive (target))
            return;
        if (isSlotOn (target))
        {
            // The slot is on but silent: its bus is off, so the tail's lamp is the one to show.
            if (tailTab != TailTab::Place)
                tailTab = TailTab::Bus;
            refreshTailVisibility();
            target = tailTarget;
        }
    }

    flashTarget = target;
    flashAmount = 1.0f;
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    runAtFrameRate();
    repaint();
}

juce::Colour FxRackPage::flashColour (int target, juce::Colour c) const
{
    if (flashAmount <= 0.0f || target != flashTarget)
        return c;
    // Two blinks per flash: k is 0 at amounts 1, 0.5 and 0 and peaks at 0.75 and 0.25, so the
    // colour starts and ends as c.
    const float k = std::abs (std::sin ((1.0f - flashAmount) * juce::MathConstants<float>::twoPi));
    return c.interpolatedWith (inheritedPanelAccent (this), k);
}

// Returns whether some style changed, so that the tick can repaint. The calls use |=, which
// evaluates its right side each time; a short-circuiting || would stop updating controls after the
// first change.
bool FxRackPage::updateControlStates()
{
    bool changed = false;
    for (int i = 0; i < numFxSlots; ++i)
    {
        const bool off = ! slotIsLive (i);
        const auto accent = slotAccent (i);
        for (auto& c : cardControls[(size_t) i])
            changed |= setControlState (*c, off, accent);
    }

    const int s = selectedSlot();
    const bool editorOff = s < 0 || ! slotIsLive (s);
    const auto editorAccent = s < 0 ? defaultAccent : slotAccent (s);
    for (auto* list : { &editorControls, &editorExtraControls })
        for (auto& c : *list)
            if (c != nullptr)
                changed |= setControlState (*c, editorOff, editorAccent);

    // Each tail control follows the switch of its own tab, not of the visible one.
    for (auto& t : tailControls)
        changed |= setModuleOff (*t.control, ! switchOnOrMissing (switchIdOf (t.tab)));

    changed |= setModuleOff (*busStrip, ! switchOnOrMissing ("fx-bus-on"));
    return changed;
}

void FxRackPage::timerCallback()
{
    tickAt (juce::Time::getMillisecondCounterHiRes());
}

void FxRackPage::tickAt (double now)
{
    // Limited to 100 ms so that a stall cannot swallow an animation: the 200 ms pulse gets at
    // least two steps. The time is stored before the visibility test, so a hidden spell is not
    // counted later.
    const double dt = juce::jlimit (0.0, 100.0, now - lastTickMs);
    lastTickMs = now;

    if (! isShownOnScreen (*this))
        return;

    bool structure = false, editorChange = false, needsRepaint = false;
    for (int i = 0; i < numFxSlots; ++i)
    {
        const int t = slotType (i), l = slotLane (i);
        if (t != cachedTypes[(size_t) i] || l != cachedLanes[(size_t) i])
        {
            cachedTypes[(size_t) i] = t;
            cachedLanes[(size_t) i] = l;
            structure = true;
        }
        const bool live = slotIsLive (i);
        if (live != cachedLive[(size_t) i])
        {
            cachedLive[(size_t) i] = live;
            needsRepaint = true;
        }
    }

    const int s = selectedSlot();
    // The DELAY mode decides which controls the editor shows, so a new mode needs a rebuild even
    // if type and lane are unchanged. An editorDelayMode of -1 turns the test off.
    if (s != -1 && editorDelayMode != -1 && delayModeOf (s) != editorDelayMode)
        editorChange = true;

    if (structure)
    {
        rebuildSlotControls();
        rebuildEditorControls();
        repaint();
    }
    else if (editorChange)
    {
        rebuildEditorControls();
        repaint();
    }

    // An animation runs its amount from 1 down to 0 over its length, then forgets its target.
    const auto runDown = [this, dt] (float& amount, int& target, double lengthMs) {
        if (amount <= 0.0f)
            return;
        // Linear: a tick of 16 ms takes 0.08 off a 200 ms pulse.
        amount -= (float) (dt / lengthMs);
        if (amount <= 0.0f)
        {
            amount = 0.0f;
            target = -1;
        }
        repaint();
    };
    runDown (pulseAmount, pulseTarget, 200.0);
    runDown (flashAmount, flashTarget, 800.0);

    // Back to the slow rate once both animations are done; the interval test avoids restarting a
    // timer that already runs at it.
    if (pulseAmount <= 0.0f && flashAmount <= 0.0f && getTimerInterval() < idleTimerMs())
        runAtIdleRate();

    // updateControlStates stands first because it must run on each visible tick; on the right of
    // || a pending repaint would skip it.
    if (updateControlStates() || needsRepaint)
        repaint();
}
} // namespace vantorel
