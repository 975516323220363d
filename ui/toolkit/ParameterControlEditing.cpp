#include "ui/toolkit/ParameterControl.h"

#include "processor/VantorelProcessor.h"
#include "ui/toolkit/FieldFrame.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

// The edits every control kind makes (steps, choices, resets, the selection list) and the
// press handling that reaches them. Drags, typed entry and the full painting come with the
// knob's mouse and painting code.

namespace vantorel
{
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

void ParameterControl::stepBy (int delta)
{
    if (combo == nullptr)
        return;
    const int n = combo->getNumItems();
    if (n <= 0)
        return;
    const int s = std::max (combo->getSelectedId(), 1);
    const int id = (((n + s + delta - 1) % n) + n) % n + 1;
    combo->setSelectedId (id, juce::sendNotificationSync);
}

int ParameterControl::currentChoiceIndex() const
{
    if (parameter == nullptr || choices.values.size() < 2)
        return 0;
    return nearestChoice (choices.values, parameter->getValue());
}

void ParameterControl::selectNextChoice()
{
    if (parameter == nullptr || choices.values.size() < 2)
        return;
    const auto next = (size_t) (currentChoiceIndex() + 1) % choices.values.size();
    setParameterAsGesture (*parameter, choices.values[next]);
    repaint();
}

void ParameterControl::resetToDefault()
{
    if (parameter == nullptr)
        return;
    setParameterAsGesture (*parameter, parameter->getDefaultValue());
    repaint();
    if (valueLabel.isVisible())
        valueLabelUntil = juce::Time::getMillisecondCounterHiRes() + valueLabelShowMs;
    if (onReset)
        onReset();
}

void ParameterControl::openSelection (juce::Rectangle<int> anchor)
{
    auto* panel = SelectionPanel::instance;
    if (panel == nullptr || anchor.isEmpty() || choices.names.size() < 2)
        return;

    std::vector<SelectionPanel::Group> groups;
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
            if (self != nullptr && self->combo != nullptr && index < self->combo->getNumItems())
                self->combo->setSelectedId (index + 1, juce::sendNotificationSync);
        },
        [self] {
            auto* bubble = StepperBubble::instance;
            if (self != nullptr && bubble != nullptr && bubble->currentTarget() == self.getComponent()
                && bubble->currentLevel() > 0.0f)
                bubble->hide();
        },
        palette.controlFill, popupHighlight, this);
}

void ParameterControl::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (pressed)
        return;
    pressed = true;
    valueLabelHeld = true;

    if (valueOnHover)
        repaint();
    if (onPress)
        onPress();

    if (style == ControlStyle::Field && e.mods.isCommandDown())
    {
        resetToDefault();
        return;
    }

    auto* panel = SelectionPanel::instance;
    const auto position = e.getPosition();

    if ((kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper) && combo != nullptr)
    {
        const auto g = stepperGeometry();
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
            const auto b = bubble->currentTarget() == this && bubble->currentLevel() > 0.0f
                               ? bubble->bubbleRectangle().getSmallestIntegerContainer()
                               : juce::Rectangle<int>();
            openSelection ({ b.getX(), b.getY(), std::max ({ b.getWidth(), g.text.getWidth() + 2 * inset, 0 }),
                             b.getHeight() });
        }
    }
    else if (combo != nullptr && choices.names.size() >= 2 && panel != nullptr)
    {
        const auto area = kind == ControlKind::Stepper ? stepperGeometry().text : fieldBounds();
        if (area.contains (position))
            openSelection (panel->getLocalArea (this, area));
    }

    if (kind == ControlKind::CycleField)
        selectNextChoice();
}

void ParameterControl::mouseDrag (const juce::MouseEvent&) {}

void ParameterControl::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    if (valueLabelHeld)
    {
        valueLabelHeld = false;
        valueLabelUntil = juce::Time::getMillisecondCounterHiRes() + valueLabelShowMs;
    }
    if (valueOnHover)
    {
        revealUntil = juce::Time::getMillisecondCounter() + valueRevealMs;
        repaint();
    }
    valueBubble.reset();
}

void ParameterControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (style == ControlStyle::Field && kind != ControlKind::CycleField)
        resetToDefault();
}

bool ParameterControl::hitTest (int x, int y)
{
    if (kind == ControlKind::BubbleStepper && parameter != nullptr)
    {
        const auto field = stepperGeometry().field;
        return x >= 0 && x < getWidth() && y >= 0 && y < field.getBottom();
    }
    return juce::Component::hitTest (x, y);
}

void ParameterControl::paint (juce::Graphics& g)
{
    if (parameter == nullptr)
        return;

    if (style == ControlStyle::Field)
    {
        const auto frame = paintFieldFrame (g, this, fieldBounds().toFloat(), false);
        g.setColour (frame.ink);
        g.setFont (namedFont (namedFontField));
        g.drawText (displayCase (this, valueText), fieldBounds(), juce::Justification::centred, true);
    }
    else if (kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper)
    {
        const auto geometry = stepperGeometry();
        paintFieldFrame (g, this, geometry.outline, false);
        drawChoiceText (g, geometry.text.toFloat());
    }
}

void ParameterControl::paintOverChildren (juce::Graphics&) {}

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
        processor->setRouteAmount (source, destinationId, 0.5f);
    repaint();
}
} // namespace vantorel
