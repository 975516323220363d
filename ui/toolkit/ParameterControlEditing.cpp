/*
 * Turns presses, drags and drops into parameter changes, route amounts, typed entries and pop-ups.
 * mouseDown picks the gesture from the control's kind, the button and the modifiers and records
 * where it starts; mouseDrag derives the new value from the distance to the press; mouseUp closes
 * the gesture and removes the bubble. depthDragActive and valueDragActive carry the choice between
 * the three, so what mouseDown opens under them mouseUp must close. Route depth is dragged either
 * through beginKnobDepthDrag and knobDepthDrag or with the right button on a ModField, and both
 * ways share depthDragStart and depthFromDrag.
 */
#include "ui/toolkit/ParameterControl.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/DragValueBubble.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/RouteMenuHooks.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ValueEntry.h"

#include <cmath>

// What a control does under the mouse: presses, drags and releases of every kind and modifier,
// typed entry, the value and depth bubbles, route menus and source drops.

namespace vantorel
{
// Dragging up gives negative pixels and raises the depth. A full span changes it by 2, the whole
// way from -1 to 1, so a start of 0.25 moved up by a quarter of the span gives 0.25 + 0.5 = 0.75.
// The span must be above zero, since it is both the limit and the divisor.
float depthFromDrag (float startDepth, float dragPixels, float span)
{
    const float pixels = juce::jlimit (-span, span, dragPixels);
    return juce::jlimit (-1.0f, 1.0f, startDepth - pixels / span * 2.0f);
}

// The order of the tests matters: refreshValueText leaves valueText alone when there is a combo,
// so a combo has to answer with its own text before the cached string is reached.
juce::String ParameterControl::shownValueText() const
{
    if (parameter == nullptr)
        return valueLabel.getText();
    if (combo != nullptr)
        return combo->getText();
    if (button != nullptr)
        return button->getButtonText();
    return valueText;
}

// Moves the selection by delta places and wraps at both ends. It relies on item ids running from 1
// to the item count without gaps.
void ParameterControl::stepBy (int delta)
{
    if (combo == nullptr)
        return;
    const int n = combo->getNumItems();
    if (n <= 0)
        return;
    // An id of 0 means nothing is selected; it is treated as the first item.
    const int s = std::max (combo->getSelectedId(), 1);
    // The second remainder is there because % keeps the sign of a negative number. With 5 items,
    // from id 1 a delta of -1 gives 4 and so id 5; a delta of -7 gives -2, then 3, and so id 4.
    const int id = (((n + s + delta - 1) % n) + n) % n + 1;
    combo->setSelectedId (id, juce::sendNotificationSync);
}

// Returns 0 both for the first choice and when there is no parameter or fewer than two choices, so
// a caller that goes on to index choices.values must make that test itself, as selectNextChoice
// does.
int ParameterControl::currentChoiceIndex() const
{
    if (parameter == nullptr || choices.values.size() < 2)
        return 0;
    return nearestChoice (choices.values, parameter->getValue());
}

// Steps forward and wraps: with three choices, index 2 leads to 3 % 3 = 0. The size test also
// keeps the remainder from dividing by zero.
void ParameterControl::selectNextChoice()
{
    if (parameter == nullptr || choices.values.size() < 2)
        return;
    const auto next = (size_t) (currentChoiceIndex() + 1) % choices.values.size();
    setParameterAsGesture (*parameter, choices.values[next]);
    repaint();
}

// Sets the default as a complete gesture of its own, so it must not be called inside a gesture
// that is already open; mouseDown returns right after it for that reason. onReset runs last, when
// the parameter already holds the default.
void ParameterControl::resetToDefault()
{
    if (parameter == nullptr)
        return;
    setParameterAsGesture (*parameter, parameter->getDefaultValue());
    repaint();
    // The new deadline keeps the value label up for a while, and wakeRefresh gets the ticks going
    // that fade it out afterwards.
    if (valueLabel.isVisible())
        valueLabelUntil = juce::Time::getMillisecondCounterHiRes() + valueLabelShowMs;
    wakeRefresh();
    if (onReset)
        onReset();
}

// The anchor is in the panel's coordinates, so callers that start from a rectangle of this control
// convert it first. An empty anchor opens nothing, which the BubbleStepper branch of mouseDown
// relies on when no bubble is up.
void ParameterControl::openSelection (juce::Rectangle<int> anchor)
{
    auto* panel = SelectionPanel::instance;
    if (panel == nullptr || anchor.isEmpty() || choices.names.size() < 2)
        return;

    std::vector<SelectionPanel::Group> groups;
    // A choice category brings its own labelled groups and title; without one, all names go into a
    // single group with an empty label.
    const bool own = !choiceCategory.entries.empty();
    if (own)
        for (const auto& entry : choiceCategory.entries)
            groups.push_back ({ entry.label, entry.values, {} });
    else
        groups.push_back ({ {}, choices.names, {} });

    // The callbacks hold the control by a safe pointer: it may be gone by the time they run.
    juce::Component::SafePointer<ParameterControl> self (this);
    panel->show (
        anchor, own, own ? choiceCategory.title : juce::String(), std::move (groups),
        combo != nullptr ? combo->getText() : juce::String(),
        [self] (int index) {
            // The panel reports an index from 0 while the combo's ids start at 1, so index 3
            // selects id 4. The item count is read at the time of the pick, and an index past its
            // end is ignored. onSelectionPick runs before the selection changes.
            if (self != nullptr && self->combo != nullptr && index < self->combo->getNumItems())
            {
                if (self->onSelectionPick)
                    self->onSelectionPick();
                self->combo->setSelectedId (index + 1, juce::sendNotificationSync);
            }
        },
        [self] {
            if (self != nullptr && self->onSelectionDismiss)
                self->onSelectionDismiss();
            // The bubble is shared between controls, so it is hidden only while it still belongs
            // to this one and is showing.
            auto* bubble = StepperBubble::instance;
            if (self != nullptr && bubble != nullptr && bubble->currentTarget() == self.getComponent()
                && bubble->currentLevel() > 0.0f)
                bubble->hide();
        },
        palette.controlFill, popupHighlight, this);
}

// Opens a text entry over the given area, or over one worked out here when the area has no width
// or height. The typed text is applied later, in the callback.
void ParameterControl::openTypedValue (juce::Rectangle<int> area)
{
    if (parameter == nullptr)
        return;

    const bool given = area.getWidth() >= 1 && area.getHeight() >= 1;
    if (!given)
    {
        if (style == ControlStyle::Field)
            area = fieldBounds();
        else
        {
            // The entry is at least 48 wide, even if that is more than the control: a width of 40
            // gives w = 48 and x = -4, so it sticks out by 4 on both sides. A width of 80 gives w
            // = 76 and x = 2.
            const int w = std::max (getWidth() - 4, 48);
            area = { (getWidth() - w) / 2, (getHeight() - 18) / 2, w, 18 };
        }
    }

    juce::Component::SafePointer<ParameterControl> self (this);
    openValueEntry (valueEntry, *this, area, parameter->getCurrentValueAsText(), [self] (const juce::String& typed) {
        if (self == nullptr || self->parameter == nullptr)
            return;
        const auto text = typed.trim();
        // The custom function returns a normalised value, or a negative one to decline the text,
        // and -1 stands in when there is no function. An infinite result passes the test below
        // without a second try by the parameter, and is then dropped by the finite check, leaving
        // the parameter as it was.
        float v = self->textToValueFunction ? self->textToValueFunction (text) : -1.0f;
        if (!(v >= 0.0f)) // a declined (negative) or not-a-number result
            v = self->parameter->getValueForText (text);
        // Limited here, before the parameter turns it into a plain (possibly integer) value.
        if (!std::isfinite (v))
            return;
        setParameterAsGesture (*self->parameter, juce::jlimit (0.0f, 1.0f, v));
    });

    // This has to follow openValueEntry, which fills valueEntry. Only a caller's own area gets the
    // named font.
    if (given && valueEntry != nullptr)
        applyNamedFont (*valueEntry, compact ? namedFontCaption : namedFontControl);
}

// Needs the event as it was delivered, because it compares eventComponent with the slider. Presses
// elsewhere on the control show no bubble, and neither does a control whose value label is already
// visible.
void ParameterControl::showValueBubble (const juce::MouseEvent& e)
{
    if (slider == nullptr || e.eventComponent != slider.get() || parameter == nullptr || valueLabel.isVisible())
        return;
    // A right-button gesture shows the depth in the same bubble; the value must not overwrite it.
    if (slider->isRightGesture())
        return;

    const auto value = valueTextFunction ? valueTextFunction() : juce::String();
    // The long caption wins over the short one, and an empty custom text falls back to the
    // parameter's own.
    const auto text = (longCaption.isNotEmpty() ? longCaption : caption) + ": "
                      + (value.isNotEmpty() ? value : parameter->getCurrentValueAsText());
    const auto& pointer = slider->dragPointer;
    const auto position = pointer.hasSavedScreenPosition() ? pointer.getSavedScreenPosition().roundToInt()
                                                           : e.getScreenPosition();
    if (valueBubble == nullptr)
        valueBubble = std::make_unique<DragValueBubble>();
    valueBubble->show (text, position);
}

// Returns false and leaves depthDragStart untouched when there is no processor, destination or
// active source. knobDepthDrag measures from depthDragStart, so it should follow only a call that
// returned true.
bool ParameterControl::beginKnobDepthDrag()
{
    const auto source = activeSourceId (processor);
    if (processor == nullptr || destinationId.isEmpty() || source.isEmpty())
        return false;
    depthDragStart = processor->getRouteAmount (source, destinationId);
    return true;
}

void ParameterControl::knobDepthDrag (const juce::MouseEvent& e)
{
    const auto source = activeSourceId (processor);
    if (processor == nullptr || source.isEmpty())
        return;
    const auto span = RoutableSlider::depthDragSpan;
    // Works from the total distance since the press, not from the last move, so rounding to whole
    // pixels doesn't add up over a drag.
    const float dy = juce::jlimit (-span, span, (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y));
    const float amount = depthFromDrag (depthDragStart, dy, span);
    processor->setRouteAmount (source, destinationId, amount);
    showDepthBubble (valueBubble, processor, destinationId, source, amount,
                     e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal (e.position).roundToInt()
                                                 : e.getScreenPosition());
    repaint();
}

void ParameterControl::openKnobRouteMenu()
{
    // A negative macroIndex marks a control that is no macro and gets the menu of its destination.
    // Macro ids count from 1, so index 0 opens the menu of "macro1".
    if (macroIndex < 0)
        openParameterRouteMenu (*this, processor, destinationId);
    else
        openSourceRouteMenu (*this, processor, "macro" + juce::String (macroIndex + 1));
}

void ParameterControl::mouseDown (const juce::MouseEvent& event)
{
    // A press on a child arrives in the child's coordinates; everything below compares with
    // rectangles of this control.
    const auto e = event.getEventRelativeTo (this);
    const auto position = e.getPosition();

    // While refreshKnobHover shows the value in the caption, a press there edits the value in the
    // very place it is read.
    if (valueEntry == nullptr && hoverValueShown && captionLabel.isVisible()
        && captionLabel.getBounds().contains (position))
    {
        openTypedValue (captionLabel.getBounds());
        return;
    }

    // The original event is passed on here, because getEventRelativeTo sets eventComponent to this
    // control and the slider test in showValueBubble would then fail.
    showValueBubble (event);

    // The control listens to itself, so a press on it arrives twice; it acts once.
    if (pressed)
        return;
    pressed = true;
    // Holds the fade target of the value label at 1 until mouseUp clears it.
    valueLabelHeld = true;
    wakeRefresh();

    if (valueOnHover)
        repaint();
    if (onPress)
        onPress();

    // The Alt and Command presses return before the ModField branch, so valueDragActive stays
    // false and no change gesture is left open for mouseUp to end.
    if (style == ControlStyle::Field && e.mods.isAltDown() && kind != ControlKind::CycleField)
    {
        openTypedValue ({});
        return;
    }
    if (style == ControlStyle::Field && e.mods.isCommandDown())
    {
        resetToDefault();
        return;
    }

    auto* panel = SelectionPanel::instance;

    if ((kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper) && combo != nullptr)
    {
        const auto g = stepperGeometry();
        // Rounded up so that the anchor covers the whole overhang of the text. A text area 60 wide
        // with an inset of 6 gives an anchor that starts 6 further left and is 72 wide.
        const int inset = (int) std::ceil (textInset (g.text));

        if (g.leftArrow.contains (position))
            stepBy (-1);
        else if (g.rightArrow.contains (position))
            stepBy (1);
        else if (g.text.contains (position) && kind == ControlKind::ListStepper && panel != nullptr)
        {
            const juce::Rectangle<int> anchor (g.text.getX() - inset, g.text.getY(),
                                               std::max (g.text.getWidth() + 2 * inset, 0),
                                               std::max (g.text.getHeight(), 0));
            openSelection (panel->getLocalArea (this, anchor));
        }
        else if (g.text.contains (position) && kind == ControlKind::BubbleStepper && StepperBubble::instance != nullptr)
        {
            auto* bubble = StepperBubble::instance;
            // When the bubble belongs to another control or is hidden, the rectangle stays empty;
            // its zero height makes openSelection return without opening the panel.
            const auto b = bubble->currentTarget() == this && bubble->currentLevel() > 0.0f
                               ? bubble->bubbleRectangle().getSmallestIntegerContainer()
                               : juce::Rectangle<int>();
            openSelection ({ b.getX(), b.getY(), std::max ({ b.getWidth(), g.text.getWidth() + 2 * inset, 0 }),
                             b.getHeight() });
        }
    }
    else if (combo != nullptr && choices.names.size() >= 2 && panel != nullptr)
    {
        // On a plain Stepper the text part alone opens the panel, since its arrows are separate
        // buttons.
        const auto area = kind == ControlKind::Stepper ? stepperGeometry().text : fieldBounds();
        if (area.contains (position))
            openSelection (panel->getLocalArea (this, area));
    }

    if (kind == ControlKind::CycleField)
    {
        selectNextChoice();
        return;
    }

    if (kind == ControlKind::ModField)
    {
        if (e.mods.isRightButtonDown())
        {
            // The right button starts as a click: unless mouseDrag sets depthDragMoved, mouseUp
            // opens the route menu. The return below keeps a value gesture from starting as well.
            depthDragActive = true;
            depthDragMoved = false;
            const auto source = activeSourceId (processor);
            depthDragStart = processor != nullptr && source.isNotEmpty() && destinationId.isNotEmpty()
                                 ? processor->getRouteAmount (source, destinationId)
                                 : 0.0f;
            return;
        }
        valueDragActive = parameter != nullptr;
        if (parameter != nullptr)
        {
            dragStartValue = parameter->getValue();
            // Pairs with endChangeGesture in mouseUp, so the host sees the whole drag as one edit.
            parameter->beginChangeGesture();
        }
    }

    if (stepping == ControlStepping::DragStepped)
    {
        // dragSteps counts the steps already applied during this drag, while dragStartPlain is the
        // starting value in the parameter's own units, for a drag without choices.
        dragSteps = 0;
        if (parameter != nullptr)
            dragStartPlain = parameter->convertFrom0to1 (parameter->getValue());
    }
}

void ParameterControl::mouseDrag (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    // Positive is downward, so the value branches below negate it to make an upward drag raise the
    // value.
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    if (depthDragActive)
    {
        // The first three pixels still count as a click. Once set, the flag stays set for the rest
        // of the drag, so coming back to the press point does not open the menu.
        if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > 3)
            depthDragMoved = true;
        const auto source = activeSourceId (processor);
        if (depthDragMoved && processor != nullptr && source.isNotEmpty() && destinationId.isNotEmpty())
        {
            const float amount = depthFromDrag (depthDragStart, (float) dy, RoutableSlider::depthDragSpan);
            processor->setRouteAmount (source, destinationId, amount);
            showDepthBubble (valueBubble, processor, destinationId, source, amount, e.getScreenPosition());
            repaint();
        }
        return;
    }

    showValueBubble (event);

    if (valueDragActive)
    {
        const float sensitivity = e.mods.isShiftDown() ? 0.2f : 1.0f;
        // 180 pixels cover the whole range and Shift cuts that to a fifth: 45 pixels up add 0.25,
        // or 0.05 with Shift. valueDragActive is set only with a parameter present, so the pointer
        // is used without a test.
        const float v = juce::jlimit (0.0f, 1.0f, dragStartValue + (-(float) dy / 180.0f) * sensitivity);
        if (std::abs (v - parameter->getValue()) > 1e-6f)
            parameter->setValueNotifyingHost (v);
        repaint();
        return;
    }

    if (stepping != ControlStepping::DragStepped)
        return;

    if (choices.values.size() >= 2)
    {
        // Integer division drops the remainder towards zero, so the first 31 pixels either way do
        // nothing; 70 pixels up give 2 steps.
        const int steps = -(dy / 32);
        if (steps == dragSteps)
            return;
        if (parameter != nullptr)
        {
            const int current = currentChoiceIndex();
            const int index = juce::jlimit (0, (int) choices.values.size() - 1, current + (steps - dragSteps));
            if (index != current)
            {
                setParameterAsGesture (*parameter, choices.values[(size_t) index]);
                repaint();
            }
        }
        // Updated even when the index was stopped at an end, so that turning back by one step
        // moves the choice at once.
        dragSteps = steps;
    }
    else if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        const float span = range.end - range.start;
        // 360 pixels cover the range in plain units. In a range of 0 to 48, a start of 12 dragged
        // up by 90 pixels gives 12 + 0.25 * 48 = 24.
        const float v = juce::jlimit (range.start, range.end, dragStartPlain + (-(float) dy / 360.0f) * span);
        if (std::abs (v - parameter->convertFrom0to1 (parameter->getValue())) >= 1e-6f)
        {
            setParameterAsGesture (*parameter, parameter->convertTo0to1 (v));
            repaint();
        }
    }
}

// The flags are cleared before the work that depends on them, so a release delivered twice, like
// the press, opens the route menu and ends the gesture once.
void ParameterControl::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    if (valueLabelHeld)
    {
        valueLabelHeld = false;
        valueLabelUntil = juce::Time::getMillisecondCounterHiRes() + valueLabelShowMs;
        wakeRefresh();
    }

    if (depthDragActive)
    {
        depthDragActive = false;
        valueBubble.reset();
        if (!depthDragMoved)
            openParameterRouteMenu (*this, processor, destinationId);
        return;
    }

    if (valueOnHover)
    {
        // This deadline is compared with getMillisecondCounter in refreshFrame, while
        // valueLabelUntil uses the high-resolution counter. Each must stay on its own clock.
        revealUntil = juce::Time::getMillisecondCounter() + valueRevealMs;
        repaint();
    }
    if (valueDragActive)
    {
        valueDragActive = false;
        if (parameter != nullptr)
            parameter->endChangeGesture();
    }
    valueBubble.reset();
}

void ParameterControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (style == ControlStyle::Field && kind != ControlKind::CycleField)
        resetToDefault();
}

// A BubbleStepper takes the mouse over its full width from the top down to the end of its arrows;
// the space below that lets clicks through to what lies behind.
bool ParameterControl::hitTest (int x, int y)
{
    if (kind == ControlKind::BubbleStepper && parameter != nullptr)
    {
        const auto field = stepperGeometry().field;
        return x >= 0 && x < getWidth() && y >= 0 && y < field.getBottom();
    }
    return juce::Component::hitTest (x, y);
}

// The drag description is read as the id of a modulation source, and an empty one is refused.
bool ParameterControl::isInterestedInDragSource (const SourceDetails& details)
{
    return processor != nullptr && destinationId.isNotEmpty() && details.description.toString().isNotEmpty();
}

void ParameterControl::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void ParameterControl::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void ParameterControl::itemDropped (const SourceDetails& details)
{
    dropHover = false;
    const auto source = details.description.toString();
    if (processor != nullptr && source.isNotEmpty() && destinationId.isNotEmpty())
    {
        // The drop sets the amount to 0.5 whatever the route had before. A source with a negative
        // index still gets its route but does not change the armed source.
        processor->setRouteAmount (source, destinationId, 0.5f);
        const int index = modSourceIndex (source);
        if (index >= 0)
            processor->armedModSource.store (index);
    }
    repaint();
}
} // namespace vantorel
