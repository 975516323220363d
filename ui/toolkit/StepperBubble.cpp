/*
 * Draws a widened copy of a stepper field's value row on an overlay and animates its growth with a
 * timer. show stores the target and its geometry, converted to the overlay's coordinates, and sets
 * targetLevel to 1; hide and release set it to 0. Each timer tick moves level towards targetLevel
 * in advanceTo, which repaints what changed and, once level is back at 0, drops the target and
 * stops the timer. paint reads the stored geometry and does nothing at level 0.
 */
#include "ui/toolkit/StepperBubble.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>

namespace vantorel
{
StepperBubble* StepperBubble::instance = nullptr;

namespace
{
constexpr int growMs = 150;

// A cubic quarter-curve from a to b around the corner c, control points 0.45 of the radius from c.
void cornerTo (juce::Path& path, juce::Point<float> c, juce::Point<float> from, juce::Point<float> to)
{
    constexpr float k = 0.45f;
    path.cubicTo (from + (c - from) * (1.0f - k), to + (c - to) * (1.0f - k), to);
}
} // namespace

StepperBubble::StepperBubble()
{
    instance = this;
    setInterceptsMouseClicks (false, false);
}

// A newer bubble may have taken over instance, so it is cleared only while it still points here.
StepperBubble::~StepperBubble()
{
    if (instance == this)
        instance = nullptr;
}

juce::Rectangle<float> StepperBubble::bubbleRectangle() const
{
    const auto v = valueArea.toFloat();
    // Grows by level * spread on each side. A value row at x 100, 60 wide, with spread 28 and
    // level 0.5 gives x 86 and width 88.
    return { v.getX() - level * spread, v.getY(), v.getWidth() + 2.0f * level * spread, v.getHeight() };
}

void StepperBubble::startAnimating()
{
    if (isTimerRunning())
        return;
    // The clock restarts only when the timer was idle; otherwise the first step would count the
    // whole idle time as elapsed and the level would jump.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimerAtFrameRate (*this);
}

void StepperBubble::show (ParameterControl* newTarget, juce::Rectangle<int> valueRow, juce::Rectangle<int> lowerRow,
                          juce::String valueText, juce::Rectangle<float> trackLine, juce::Rectangle<float> markerLine,
                          float widening)
{
    if (newTarget == nullptr)
        return;
    if (auto* panel = SelectionPanel::instance; panel != nullptr && panel->isOpen() && newTarget != target.getComponent())
        return;

    // A new target starts from level 0 instead of taking over the width reached on the old one,
    // whose bubbleShown flag is cleared first.
    if (newTarget != target.getComponent())
    {
        if (auto* old = target.getComponent())
            old->bubbleShown = false;
        level = 0.0f;
        target = newTarget;
    }

    const auto v = getLocalArea (newTarget, valueRow);
    const auto l = getLocalArea (newTarget, lowerRow);
    const auto t = getLocalArea (newTarget, trackLine);
    const auto m = getLocalArea (newTarget, markerLine);

    // Level is left out of this comparison because advanceTo repaints when it moves. The
    // comparison must come before the assignments below, which overwrite the old values.
    const bool changed = valueText != text || v != valueArea || l != lowerArea || t != track || m != marker
                         || widening != spread;
    valueArea = v;
    lowerArea = l;
    track = t;
    marker = m;
    text = std::move (valueText);
    spread = widening;
    targetLevel = 1.0f;

    startAnimating();
    if (changed)
        repaintBubble();
}

void StepperBubble::hide()
{
    targetLevel = 0.0f;
    if (target != nullptr)
        startAnimating();
}

// Unlike hide, this acts only for the current target and not while the selection panel is open, so
// the bubble stays beside its pop-up. It need not start the timer, which keeps running as long as
// there is a target.
void StepperBubble::release (const juce::Component* component)
{
    auto* panel = SelectionPanel::instance;
    if ((panel == nullptr || !panel->isOpen()) && component != nullptr && component == target.getComponent())
        targetLevel = 0.0f;
}

juce::Rectangle<int> StepperBubble::bubbleArea (const juce::Component* component) const
{
    if (component == nullptr || component != target.getComponent() || level <= 0.0f)
        return {};
    return component->getLocalArea (this, bubbleRectangle().getSmallestIntegerContainer());
}

void StepperBubble::forget (const ParameterControl* control)
{
    if (control == nullptr || control != target.getComponent())
        return;
    // Cleared before repaintBubble, which then passes an empty new area along with the one painted
    // last.
    target = nullptr;
    level = targetLevel = 0.0f;
    stopTimer();
    repaintBubble();
}

void StepperBubble::repaintBubble()
{
    juce::Rectangle<int> area;
    if (target != nullptr)
    {
        const auto b = bubbleRectangle();
        area = b.isEmpty() ? lowerArea : b.getSmallestIntegerContainer();
        if (!b.isEmpty() && !lowerArea.isEmpty())
            area = area.getUnion (lowerArea);
        // The margin covers the outline, whose stroke leaves the rectangles: a lower row ending at
        // y 50 has its bottom line centred on 50, so it reaches 50.5.
        area = area.expanded (2);
        area.setSize (std::max (area.getWidth(), 0), std::max (area.getHeight(), 0));
    }

    repaintMovedArea (*this, paintedArea, area);
}

void StepperBubble::timerCallback()
{
    advanceTo (juce::Time::getMillisecondCounterHiRes());
}

void StepperBubble::advanceTo (double nowMs)
{
    // A target that is no longer on screen closes the open pop-up and lets the bubble shrink. The
    // check runs on every tick, also at full width.
    if (auto* control = target.getComponent(); control != nullptr && !isShownOnScreen (*control))
    {
        if (auto* panel = SelectionPanel::instance; panel != nullptr && panel->isOpen())
            panel->dismiss();
        targetLevel = 0.0f;
    }

    const double elapsed = nowMs - lastTickMs;
    lastTickMs = nowMs;
    const bool changed = rampTowards (level, targetLevel, growMs, elapsed);

    auto* control = target.getComponent();
    // The flag is raised on the first tick with a visible level, not in show, and the control is
    // repainted so that it can draw itself accordingly.
    if (control != nullptr && level > 0.0f && !control->bubbleShown)
    {
        control->bubbleShown = true;
        control->repaint();
    }

    if (changed)
        repaintBubble();

    // An exact comparison, so rampTowards has to land on the target value itself. At level 1 the
    // timer goes on, which keeps the on-screen check alive; at 0 it stops even if the control has
    // been deleted meanwhile.
    if (level == targetLevel && level <= 0.0f)
    {
        if (control != nullptr)
        {
            control->bubbleShown = false;
            control->repaint();
            target = nullptr;
        }
        stopTimer();
    }
}

void StepperBubble::paint (juce::Graphics& g)
{
    auto* control = target.getComponent();
    if (control == nullptr || level <= 0.0f)
        return;

    const auto b = bubbleRectangle();
    const float r = themeMetrics.stepperCorner + 1.0f;
    const float c = themeMetrics.stepperCorner;

    {
        // Half the width and height cap the radii, so the two top corners cannot overlap in a very
        // small bubble.
        const float rx = std::min (r, b.getWidth() / 2.0f);
        const float ry = std::min (r, b.getHeight() / 2.0f);
        juce::Path fill;
        fill.startNewSubPath (b.getX(), b.getBottom());
        fill.lineTo (b.getX(), b.getY() + ry);
        cornerTo (fill, b.getTopLeft(), { b.getX(), b.getY() + ry }, { b.getX() + rx, b.getY() });
        fill.lineTo (b.getRight() - rx, b.getY());
        cornerTo (fill, b.getTopRight(), { b.getRight() - rx, b.getY() }, { b.getRight(), b.getY() + ry });
        fill.lineTo (b.getRight(), b.getBottom());
        fill.closeSubPath();
        g.setColour (control->findColour (juce::ComboBox::backgroundColourId, false));
        g.fillPath (fill);
    }

    const auto accent = accentFor (control);
    {
        // The half-pixel inset puts the one-pixel stroke on whole pixels. With a value row at y
        // 20, 24 high, T is 20.5 and bottom 43.5, the middle of the row's last pixel line.
        const float L = b.getX() + 0.5f, T = b.getY() + 0.5f, W = std::max (b.getWidth() - 1.0f, 0.0f);
        const float bottom = T + (float) std::max (valueArea.getHeight() - 1, 0);
        const float lx = (float) lowerArea.getX() + 0.5f;
        const float lr = lx + (float) std::max (lowerArea.getWidth() - 1, 0);
        const float lb = (float) lowerArea.getY() + (float) std::max (lowerArea.getHeight(), 0);

        juce::Path outline;
        outline.startNewSubPath (L, bottom);
        outline.lineTo (L, T + r);
        outline.quadraticTo (L, T, L + r, T);
        outline.lineTo (L + W - r, T);
        outline.quadraticTo (L + W, T, L + W, T + r);
        outline.lineTo (L + W, bottom);
        // From here the path steps in from the widened bubble to the lower row's right edge, runs
        // round its rounded bottom and returns on the left; closing it draws the step back out to
        // L.
        outline.lineTo (lr, bottom);
        outline.lineTo (lr, lb - c);
        outline.quadraticTo (lr, lb, lr - c, lb);
        outline.lineTo (lx + c, lb);
        outline.quadraticTo (lx, lb, lx, lb - c);
        outline.lineTo (lx, bottom);
        outline.closeSubPath();
        g.setColour (accent);
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    g.setColour (palette.outline);
    g.fillRect (track);
    g.setColour (accent);
    g.fillRect (marker);

    g.setColour (palette.text);
    g.setFont (namedFont (namedFontField));
    g.drawText (control->isPlainCase() ? text : upperCased (text),
                juce::Rectangle<float> (b.getX() + 2.0f, b.getY() + 2.0f, std::max (b.getWidth() - 4.0f, 0.0f),
                                        std::max (b.getHeight() - 4.0f, 0.0f)),
                juce::Justification::centred, true);
}
} // namespace vantorel
