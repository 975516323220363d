/*
 * Builds two groups of parameter controls and unfolds them beneath a section's chevron block with
 * a per-frame state machine. onFrame reads the block and the pointer, advances open, level and the
 * two timers, then derives visibility, alpha and bounds from level. Frames stop once the panel is
 * folded and idle, so the mouse listener placed by listenToAnchor has to be there first: its wake
 * call restarts them. Dimming has two triggers, the parameter attachments and the sub-on check in
 * onFrame, and both end in refreshDimming, which merges the two reasons.
 */
#include "ui/panel/SubFlyOut.h"

#include "ui/panel/Section.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
using K = ControlKind;

struct FlyOutRow
{
    const char* id;
    const char* caption;
    ControlKind kind;
    bool levelFill;
    bool bipolar;
    // Id of the parameter that can dim this row; null means no link, and dimChoices is then
    // unused.
    const char* dimmedBy;
    // Number of equal slices the linked parameter's 0..1 value is cut into to find its choice.
    int dimChoices;
};

constexpr FlyOutRow mainRows[] = {
    { "sub-unison", "Unison", K::DragField, false, false, nullptr, 0 },
    { "sub-spread", "Spread", K::ModField, true, false, "sub-unison", 8 },
    { "sub-width", "Width", K::ModField, true, false, "sub-unison", 8 },
    { "sub-start", "Start", K::CycleField, false, false, nullptr, 0 },
    { "sub-drift", "Drift", K::ModField, true, false, nullptr, 0 },
    { "sub-phase", "Phase", K::ModField, true, false, "sub-start", 2 },
    { "sub-keytrack", "Key Track", K::ModField, true, false, nullptr, 0 },
};

constexpr FlyOutRow routeRows[] = {
    { "route-sub-f2", "Filter 2", K::ModField, true, false, nullptr, 0 },
    { "route-sub-f3", "Filter 3", K::ModField, true, false, nullptr, 0 },
    { "sub-route-pan", "Pan", K::ModField, true, true, nullptr, 0 },
    { "sub-vel", "Vel", K::ModField, true, false, nullptr, 0 },
};

// A linked control is dimmed while its link parameter is on its first choice.
constexpr std::uint32_t firstChoiceMask = 1;

constexpr juce::uint32 topFill = 0xff232731, bottomFill = 0xff1f232c, edge = 0xff323944;

// Depth-first search that tests a child before its descendants and returns the first section whose
// chevron block is not empty, or null.
Section* findChevronSection (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* section = dynamic_cast<Section*> (child); section != nullptr && !section->chevronBlockBounds().isEmpty())
            return section;
        if (auto* found = findChevronSection (*child))
            return found;
    }
    return nullptr;
}
} // namespace

SubFlyOut::SubFlyOut (juce::AudioProcessorValueTreeState& state)
{
    pointerOnScreen = [] { return pointer::screenPosition(); };
    buttonDown = [] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); };
    showingTest = [] (const juce::Component& c) { return isShownOnScreen (c); };

    setStyleFlag (*this, styleKeys::standingSurface, true);
    setInterceptsMouseClicks (true, true);
    setStyleFlag (*this, styleKeys::occludesBelow, true);

    const auto build = [&] (const FlyOutRow& row, std::vector<std::unique_ptr<ParameterControl>>& into) {
        ControlSpec spec;
        spec.parameterId = row.id;
        spec.caption = row.caption;
        spec.kind = row.kind;
        spec.levelBar = row.levelFill;
        spec.valueOnHover = true; // no room for a caption above the field: it shows inside at rest
        spec.bipolar = row.bipolar;
        spec.fieldSlot = -1;
        auto control = std::make_unique<ParameterControl> (state, spec);
        control->fieldAtTop = true;
        control->resized();
        addAndMakeVisible (*control);
        ownedIds.add (row.id);

        // The link's dimming is combined with the switched-off state here, so neither writer
        // undoes the other.
        if (row.dimmedBy != nullptr)
            if (auto* linked = state.getParameter (row.dimmedBy))
                dimLinks.push_back ({ control.get(), linked, row.dimChoices, firstChoiceMask });
        into.push_back (std::move (control));
    };
    for (const auto& row : mainRows)
        build (row, mainControls);
    for (const auto& row : routeRows)
        build (row, routeControls);

    // The attachments are made after all links are stored. Their callback ignores the value it
    // receives and re-evaluates the whole list, so it needs no record of which parameter changed.
    for (const auto& link : dimLinks)
    {
        dimAttachments.push_back (std::make_unique<juce::ParameterAttachment> (*link.parameter, [this] (float) { refreshDimming(); }));
    }
    // Attachments report later changes, so the state at construction has to be applied by hand.
    refreshDimming();

    setVisible (false);
    setAlpha (0.0f);
    subOnValue = state.getRawParameterValue ("sub-on");
    startAtFrameRate();
}

SubFlyOut::~SubFlyOut()
{
    // The waker is a member, so a surviving anchor must drop it here; the safe pointer is null if
    // the anchor went first.
    stopTimer();
    if (listenedAnchor != nullptr)
        listenedAnchor->removeMouseListener (&waker);
}

void SubFlyOut::wake()
{
    if (!isTimerRunning())
        startAtFrameRate();
}

void SubFlyOut::listenToAnchor()
{
    // Runs on every frame, so an unchanged anchor returns at once and the listener is not added
    // twice.
    if (listenedAnchor == anchor)
        return;
    if (listenedAnchor != nullptr)
        listenedAnchor->removeMouseListener (&waker);
    listenedAnchor = anchor;
    // The true flag also delivers events from the anchor's nested children, which would otherwise
    // receive the moves themselves and leave the panel asleep.
    if (anchor != nullptr)
        anchor->addMouseListener (&waker, true);
}

int SubFlyOut::panelHeight() const
{
    // Rounds up to full rows of three: seven controls give 3 rows and a height of 3 * 28 + 39 =
    // 123. The 39 is the 11 pixel offset of the route row plus its own 28, so it must change
    // together with resized.
    const auto rows = ((int) mainControls.size() + 2) / 3;
    return rows * 28 + 39;
}

void SubFlyOut::resized()
{
    // Leaves 6 pixels on either side. A width of 200 gives a = 188: three columns of 62 at x 6, 68
    // and 130, and four route fields of 47. Pixels lost to integer division stay at the right.
    const auto a = std::max (0, getWidth() - 12);
    const auto rows = ((int) mainControls.size() + 2) / 3;
    for (int i = 0; i < (int) mainControls.size(); ++i)
        mainControls[(size_t) i]->setBounds (6 + (a / 3) * (i % 3), 6 + 28 * (i / 3), a / 3, 28);
    const auto n = (int) routeControls.size();
    const auto width = a / std::max (1, n);
    for (int i = 0; i < n; ++i)
        routeControls[(size_t) i]->setBounds (6 + i * width, 28 * rows + 11, width, 28);
}

void SubFlyOut::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (gradientBetween (juce::Colour (topFill), bounds.getTopLeft(), juce::Colour (bottomFill), bounds.getBottomLeft()));
    g.fillRect (bounds);
    g.setColour (juce::Colour (edge));
    drawFrame (g, getLocalBounds(), 1);
    // The separator lies between the groups: with three rows the main grid ends at 90, the line is
    // at 92 and the route row starts at 95.
    const auto rows = ((int) mainControls.size() + 2) / 3;
    g.setColour (withAlpha255 (juce::Colour (edge), 0x59));
    g.fillRect (6, 28 * rows + 8, getWidth() - 12, 1);
}

void SubFlyOut::refreshDimming()
{
    const auto linkOff = [this] (const ParameterControl* control) {
        for (const auto& link : dimLinks)
            if (link.control == control)
            {
                const auto x = std::clamp (link.parameter->getValue(), 0.0f, 1.0f);
                // With 8 choices a value of 0.1 gives floor (0.8) = 0, the first choice, so the
                // control is dimmed; 1.0 would give 8 and is held at 7.
                const auto i = std::min (link.choices - 1, (int) std::floor ((float) link.choices * x));
                // The mask has 32 bits, and shifting by 32 or more would be undefined.
                if (i < 32 && ((link.mask >> i) & 1u) != 0)
                    return true;
            }
        return false;
    };
    for (auto* list : { &mainControls, &routeControls })
        for (auto& control : *list)
        {
            const auto off = subOffShown || linkOff (control.get());
            // Writing only on a difference keeps unchanged controls from repainting.
            if (styleFlag (*control, styleKeys::moduleOff) != off)
            {
                setStyleFlag (*control, styleKeys::moduleOff, off);
                control->repaint();
            }
        }
}

juce::Rectangle<int> SubFlyOut::anchorBlock() const
{
    auto* parent = getParentComponent();
    if (anchor == nullptr || parent == nullptr || !showingTest (*anchor))
        return {};
    auto* section = chevronSection.getComponent();
    // The cached section is looked up again once it is deleted, has left the anchor or has lost
    // its chevron block. A failed search stores null, so the next call searches afresh.
    if (section == nullptr || !anchor->isParentOf (section) || section->chevronBlockBounds().isEmpty())
    {
        section = findChevronSection (*anchor);
        chevronSection = section;
    }
    if (section == nullptr || !showingTest (*section))
        return {};
    return parent->getLocalArea (section, section->chevronBlockBounds());
}

// Folds at once without the fade. Alpha and bounds may stay stale, because the next frame that
// shows the panel has changed level and sets both.
void SubFlyOut::close()
{
    open = false;
    level = 0.0f;
    hoverTime = leaveTime = 0;
    setVisible (false);
}

void SubFlyOut::onFrame()
{
    listenToAnchor();
    const auto off = subOnValue != nullptr && subOnValue->load() < 0.5f;
    if (off != subOffShown)
    {
        subOffShown = off;
        refreshDimming();
    }

    const auto B = anchorBlock();
    // Without a block there is nothing to unfold under. Frames stop only if a listener can restart
    // them; with no anchor yet they go on, so that one assigned later is noticed.
    if (B.isEmpty())
    {
        close();
        if (listenedAnchor != nullptr)
            stopTimer();
        return;
    }

    const auto P = framePeriodMs > 0 ? framePeriodMs : 1000 / framesPerSecond();
    const auto pointer = getParentComponent()->getLocalPoint (nullptr, pointerOnScreen()).roundToInt();
    const juce::Rectangle<int> below (B.getX(), B.getBottom(), B.getWidth(), panelHeight());
    // The area below the block counts only while open, so a pointer passing there cannot unfold a
    // folded panel.
    const auto hovered = B.contains (pointer) || (open && below.contains (pointer));
    const auto popUpShowing = SelectionPanel::instance != nullptr && SelectionPanel::instance->isOpen();
    // A pop-up or modal component keeps an open panel open even though the pointer has moved away
    // to it.
    const auto held = open && (popUpShowing || juce::Component::getCurrentlyModalComponent() != nullptr);
    // A full fade takes 160 ms: frames of 16 ms change level by 0.1, ten frames in all.
    const auto step = (float) P / 160.0f;
    const auto before = level;
    const auto rise = [&] { level = std::min (1.0f, level + step); };
    const auto fall = [&] { level = std::max (0.0f, level - step); };

    // A held button also keeps an open panel up, so dragging a control's value beyond the edge
    // does not fold it.
    if (hovered || held || (open && buttonDown()))
    {
        leaveTime = 0;
        if (open)
            rise();
        else if (buttonDown())
        {
            // A press or drag across the block restarts the wait, so only a resting pointer opens
            // the panel.
            hoverTime = 0;
            fall();
        }
        else
        {
            hoverTime += P;
            // At 16 ms a frame, 21 frames reach 336 and still wait; the 22nd reaches 352 and
            // opens.
            if (hoverTime < 350)
                fall();
            else
            {
                open = true;
                rise();
            }
        }
    }
    else
    {
        hoverTime = 0;
        if (open)
        {
            leaveTime += P;
            // During the 200 ms of grace the panel goes on unfolding, and returning in time resets
            // leaveTime. At 16 ms a frame, the 13th frame away starts the fold.
            if (leaveTime < 200)
                rise();
            else
            {
                open = false;
                leaveTime = 0;
                fall();
            }
        }
        else
        {
            fall();
        }
    }

    if (level <= 0.0f)
    {
        if (isVisible())
            setVisible (false);
        // Nothing to do until the pointer comes back to the block.
        if (!hovered && !open && listenedAnchor != nullptr)
            stopTimer();
        return;
    }
    if (!isVisible())
        setVisible (true);
    if (level != before || getX() != B.getX())
    {
        // Eases out as the panel slides down: at level 0.5 alpha is 0.75 and the panel sits 3
        // pixels above its final place; at level 1 both settle.
        const auto rest = 1.0f - level;
        setAlpha (1.0f - rest * rest);
        setBounds (B.getX(), B.getBottom() - juce::roundToInt (6.0f * rest), B.getWidth(), panelHeight());
    }
}
} // namespace vantorel
