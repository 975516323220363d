/*
 * Places the child components, works out the rectangles shared by drawing and mouse handling, and
 * brings the control up to date on each refresh. resized splits off a caption row and fits the
 * knob, button, switch or combo into the rest; fieldBounds repeats that caption arithmetic, so the
 * two must change together. refreshFrame polls the mouse position, updates hover state, routes,
 * texts and fades, repaints mostly on change, and ends by setting framesWanted to say whether more
 * frames are needed. advanceGhost runs apart from it, after refreshRoutes has woken GhostTicker.
 */
#include "ui/toolkit/ParameterControl.h"

#include "processor/VantorelProcessor.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ControlTickers.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr int fieldHeight = 22;
// Greatest height in pixels of a bubble or list stepper, text and arrows together.
constexpr int maxStepperRows = 34;
// The furthest a text may reach past its field on either side.
constexpr float maxInset = 28.0f;
constexpr float fieldKerning = 0.025f;
constexpr float routeTolerance = 0.000001f;
// Time the ghost takes to slide from its peak to the present value.
constexpr double ghostSlideMs = 200.0;

juce::Font fieldFont (float kerning)
{
    // The height is read through a pointer at each call, so measurements follow its current value.
    return fontFor (*namedFonts[namedFontField].height, namedFonts[namedFontField].medium, kerning,
                    namedFonts[namedFontField].familySlot);
}
} // namespace

void ParameterControl::resized()
{
    const int W = getWidth(), H = getHeight();
    const int i = compact ? 2 : 4;
    const int w = std::max (0, W - 2 * i);
    int h = std::max (0, H - 2 * i);
    int top = i;
    const int row = compact ? 10 : 12;
    const bool pie = style == ControlStyle::PieDial;

    // An unlabelled pie dial has its value label laid across the middle of the knob and gives up
    // no caption row, so the knob keeps the full height.
    if (pie && !labelled && slider != nullptr)
    {
        valueLabel.setBounds (i + 6, i + (h - 18) / 2, w - 12, 18);
    }
    else if (captionLabel.isVisible())
    {
        // The caption never takes more than the height there is. At a height of 60, not compact, h
        // starts at 52, the caption takes 12, and 40 remain below top = 16.
        const int c = std::min (h, row);
        h -= c;
        const int x = i + std::min (w, captionIndent);
        captionLabel.setBounds (x, i, std::max (0, w - (x - i)), c);
        // Must come after setBounds, because it measures the label's present width.
        fitCaptionFont();
        // Both labels share one place so that stepValueLabelFade can blend one into the other.
        valueLabel.setBounds (captionLabel.getBounds());
        top = c + i;
    }
    else
    {
        valueLabel.setBounds (i, i, w, row);
    }

    if (slider != nullptr)
    {
        // The knob is the largest centred square, with a pie dial held to 29 outside a strip. With
        // 52 by 40 free from top 16, a pie dial gets 29 at x = 4 + 11 = 15 and y = 16 + 5 = 21.
        int s = std::min (w, h);
        if (pie)
            s = inStrip ? std::max (1, s - 2) : std::min (s, 29);
        slider->setBounds (i + (w - s) / 2, top + (h - s) / 2, s, s);
    }

    if (button != nullptr)
    {
        auto area = fieldBounds();
        // With under 8 pixels left for the button, the caption is hidden and its row given to the
        // button. At a height of 24, not compact, 16 - 12 = 4 remain, so the button gets all 16.
        // Later fieldBounds calls then leave out the caption row too.
        if (area.getHeight() < 8)
        {
            captionLabel.setVisible (false);
            area = { i, i, std::max (0, W - 2 * i), std::max (0, H - 2 * i) };
        }
        button->setBounds (area.withSizeKeepingCentre (std::min (area.getWidth(), 48), std::min (area.getHeight(), 22)));
    }

    if (switchStack != nullptr)
    {
        const auto f = fieldBounds();
        const int sw = std::min (f.getWidth(), 72);
        // Reaches 4 pixels above and below the field and is centred when the field is wider than
        // 72.
        switchStack->setBounds (f.getX() + (f.getWidth() - sw) / 2, f.getY() - 4, sw, f.getHeight() + 8);
    }

    if (combo != nullptr)
    {
        const auto g = stepperGeometry();
        if (kind == ControlKind::Stepper)
        {
            // This kind needs both arrow buttons to exist. The bubble and list steppers have none;
            // mouseDown tests their arrow rectangles instead.
            combo->setBounds (g.text);
            decrementButton->setBounds (g.leftArrow);
            incrementButton->setBounds (g.rightArrow);
        }
        else
        {
            if (kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper)
                combo->setBounds (g.text);
            else
            {
                const auto f = fieldBounds();
                combo->setBounds (f);
                setStyleFlag (*combo, styleKeys::hideArrow, f.getWidth() < 90);
            }
            // setBounds lays the combo out before the arrow flag is set, and skips the layout if
            // the size stayed the same, so it is run again here.
            combo->resized();
        }
    }
}

void ParameterControl::fitCaptionFont()
{
    // A caption too long for a narrow cell takes the smaller caption face before it is squeezed,
    // so it is never cut short.
    const int preferred = compact ? namedFontCaption : namedFontControl;
    // Starts from the preferred face each time, so a cell that has grown gets the larger text
    // back, and the measurement below uses that face.
    applyNamedFont (captionLabel, preferred);
    if (preferred == namedFontCaption)
        return;
    const auto area = captionLabel.getBorderSize().subtractedFrom (captionLabel.getLocalBounds());
    // The widest unsqueezed text that still fits once the label squeezes it fully: 70 pixels at a
    // minimum scale of 0.7 hold a text of 100.
    const float room = (float) area.getWidth() / captionLabel.getMinimumHorizontalScale();
    if (captionLabel.getFont().getStringWidthFloat (displayCase (captionLabel, captionLabel.getText())) > room)
        applyNamedFont (captionLabel, namedFontCaption);
}

juce::Rectangle<int> ParameterControl::fieldBounds() const
{
    const int i = compact ? 2 : 4;
    const int W = getWidth(), H = getHeight();
    // A field at the top ignores the caption and keeps its full height even in a shorter control.
    if (fieldAtTop)
        return { i, 0, std::max (0, W - 2 * i), fieldHeight };

    int top = i;
    int a = std::max (0, H - 2 * i);
    if (captionLabel.isVisible())
    {
        const int c = std::min (a, compact ? 10 : 12);
        a -= c;
        top = c + i;
    }
    // The field is centred in what the caption leaves. At a height of 60, not compact and with a
    // caption, a = 40 and top = 16, so it starts at 16 + 9 = 25.
    const int fh = std::min (a, fieldHeight);
    return { i, top + (a - fh) / 2, std::max (0, W - 2 * i), fh };
}

// Gives the rectangles that layout, hover tests and presses all use, so the arrows respond where
// they are placed. Bubble and list steppers have the text above two half-width arrows; other kinds
// have the text between them.
ParameterControl::StepperGeometry ParameterControl::stepperGeometry() const
{
    const auto f = fieldBounds();
    StepperGeometry g;

    if (kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper)
    {
        const bool captionShown = captionLabel.isVisible();
        const int t0 = captionShown ? (compact ? 12 : 16) : (compact ? 2 : 4);
        const int r = juce::jlimit (0, maxStepperRows, getHeight() - t0);
        // Starts at the field's top, but moves up when the full height would not fit below it,
        // though never above t0. At a height of 50 with a caption, not compact, t0 = 16, r = 34
        // and the field starts at 20, so y becomes 16 and the stepper ends at 50.
        const int y = f.getY() >= t0 ? std::min (std::max (t0, getHeight() - r), f.getY()) : t0;
        // The arrows get 12 rows, or half when there is little room: r = 34 leaves 22 for the
        // text, r = 20 leaves 10.
        const int q = std::max (0, r - std::min (r / 2, 12));
        const int m = std::min (f.getWidth(), f.getWidth() / 2);
        g.text = { f.getX(), y, f.getWidth(), q };
        // For an odd width the spare pixel goes to the right arrow, so no gap opens between the
        // two.
        g.leftArrow = { f.getX(), y + q, m, std::max (0, r - q) };
        g.rightArrow = { f.getX() + m, y + q, f.getWidth() - m, std::max (0, r - q) };
        g.field = { f.getX(), y, f.getWidth(), r };
    }
    else
    {
        // Each part takes no more than is left, so widths never go below zero. A field of 100
        // gives 12 for an arrow, a gap of 2, 72 for the text, a gap of 2 and 12 for the other
        // arrow; a field of 20 gives 12, 2, no text and 6.
        const int a = std::min (f.getWidth(), 12);
        const int gap = std::min (f.getWidth() - a, 2);
        g.leftArrow = { f.getX(), f.getY(), a, f.getHeight() };
        int n = f.getWidth() - a - gap;
        const int b = std::min (n, 12);
        n -= b;
        g.text = { f.getX() + a + gap, f.getY(), n - std::min (n, 2), f.getHeight() };
        g.rightArrow = { f.getRight() - b, f.getY(), b, f.getHeight() };
        g.field = f;
    }

    const auto field = g.field.toFloat();
    // The half-pixel shift centres a one-pixel stroke on whole pixels, which keeps it sharp.
    g.outline = { field.getX() + 0.5f, field.getY() + 0.5f, std::max (0.0f, field.getWidth() - 1.0f),
                  std::max (0.0f, field.getHeight() - 1.0f) };
    g.inner = { g.outline.getX() + 1.0f, g.outline.getY() + 1.0f, std::max (0.0f, g.outline.getWidth() - 2.0f),
                std::max (0.0f, g.outline.getHeight() - 2.0f) };
    return g;
}

// Works like a scroll bar: the thumb has the width of one choice, but at least 8, and moves over
// the rest of the track. On a track of 100 with 5 choices it is 20 wide and index 2 puts it 40
// from the left. With fewer than two choices it stays at the start, and p is not divided by n - 1
// = 0.
ParameterControl::PositionIndicator ParameterControl::positionIndicator (const StepperGeometry& g) const
{
    const int count = choices.names.size();
    const int n = count < 2 ? 1 : count;
    const float thumbWidth = std::max (g.inner.getWidth() / (float) n, 8.0f);
    const float p = count >= 2 && parameter != nullptr ? (float) currentChoiceIndex() / (float) (n - 1) : 0.0f;
    const float y = (float) g.leftArrow.getY() - 1.0f;

    PositionIndicator indicator;
    indicator.track = { g.inner.getX(), y, g.inner.getWidth(), 1.0f };
    indicator.thumb = { g.inner.getX() + std::max (0.0f, g.inner.getWidth() - thumbWidth) * p, y, thumbWidth, 1.0f };
    return indicator;
}

// Half of what the current text, with 8 pixels of margin, exceeds the field by. A text of 90 in a
// field of 60 gives (98 - 60) / 2 = 19.
float ParameterControl::currentTextInset (juce::Rectangle<int> field) const
{
    if (combo == nullptr)
        return 0.0f;
    const float width = fieldFont (0.0f).getStringWidthFloat (combo->getText());
    return juce::jlimit (0.0f, maxInset, (width + 8.0f - (float) field.getWidth()) * 0.5f);
}

// Measures the widest of all choices, so the selection panel's anchor doesn't shrink with a short
// selection. The result is at least the inset of the current text.
float ParameterControl::textInset (juce::Rectangle<int> field) const
{
    if (choices.names.size() < 2)
        return 0.0f;

    const auto font = fieldFont (fieldKerning);
    float widest = 0.0f;
    for (const auto& name : choices.names)
        widest = std::max (widest, font.getStringWidthFloat (name));
    return std::max (currentTextInset (field), juce::jlimit (0.0f, maxInset, (widest + 18.0f - (float) field.getWidth()) * 0.5f));
}

void ParameterControl::drawChoiceText (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (combo == nullptr || combo->getText().isEmpty())
        return;

    const auto text = displayCase (combo.get(), combo->getText());
    const auto colour = combo->findColour (juce::ComboBox::textColourId);
    const juce::Rectangle<float> box (area.getX() + 4.0f, area.getY() + 1.0f, std::max (0.0f, area.getWidth() - 8.0f),
                                      std::max (0.0f, area.getHeight() - 2.0f));
    const auto& prefixSeparator = choicePrefixSeparator();
    const int at = text.indexOf (prefixSeparator);

    // Two lines need a prefix before the separator and a box at least 15 high. A separator at the
    // very start, or none at all, gives the single line below.
    if (at > 0 && box.getHeight() >= 15.0f)
    {
        // The lower line takes 42 percent: a box of 20 splits into 11.6 above and 8.4 below. Both
        // fonts are then lowered to fit their part.
        const float lowerHeight = std::min (box.getHeight(), 0.42f * box.getHeight());
        const auto upper = box.withTrimmedBottom (lowerHeight);
        const auto lower = box.withTrimmedTop (box.getHeight() - lowerHeight);
        auto upperFont = namedFont (namedFontField);
        upperFont.setHeight (std::min (upperFont.getHeight(), upper.getHeight()));
        auto lowerFont = namedFont (namedFontFootnote);
        lowerFont.setHeight (std::min (lowerFont.getHeight(), lower.getHeight()));

        g.setColour (colour);
        fitText (g, text.substring (0, at), upperFont, upper);
        g.setColour (colour.withMultipliedAlpha (0.65f));
        fitText (g, text.substring (at + prefixSeparator.length()), lowerFont, lower);
        return;
    }

    g.setColour (colour);
    fitText (g, text.replace (prefixSeparator, " "), namedFont (namedFontField), box);
}

bool ParameterControl::isOnScreen() const
{
    return vantorel::isShownOnScreen (*this);
}

bool ParameterControl::mouseOverSelfOrChild() const
{
    return pointer::isOver (*this, true);
}

// Expects the mouse in screen coordinates. Hover is worked out from that position at each refresh,
// so it also changes when something opens or moves over a mouse that stands still.
void ParameterControl::refreshFrame (juce::Point<int> mouse)
{
    if (!isOnScreen())
    {
        // A paint wakes it when it shows again.
        framesWanted = false;
        return;
    }

    refreshMacroCaption();

    const bool inside = getScreenBounds().contains (mouse);
    bool occluded = false;
    if (inside)
        if (auto* top = getTopLevelComponent())
        {
            auto* under = top->getComponentAt (top->getLocalPoint (nullptr, mouse));
            for (auto* c = under; c != nullptr; c = c->getParentComponent())
                if (styleFlag (*c, styleKeys::occludesBelow))
                {
                    // Walking up from the component under the mouse, the first one marked as
                    // covering decides. If it is this control or contains it, the control lies
                    // inside the cover and still counts as reachable.
                    occluded = !c->isParentOf (this) && c != this;
                    break;
                }
        }

    const bool stepperStyle = style == ControlStyle::Stepper && combo != nullptr;
    const bool pointedAt = stepperStyle && !occluded && inside && mouseOverSelfOrChild();

    if (valueOnHover)
    {
        const bool h = !occluded && inside;
        if (h != hovered)
        {
            hovered = h;
            // Leaving starts a period in which the value stays shown. revealUntil is 0 when no
            // such period runs, and the branch below repaints once when it ends.
            if (!h)
                revealUntil = juce::Time::getMillisecondCounter() + valueRevealMs;
            repaint();
        }
        else if (!hovered && revealUntil != 0 && juce::Time::getMillisecondCounter() >= revealUntil)
        {
            revealUntil = 0;
            repaint();
        }
    }
    else if (compact)
    {
        const bool h = !occluded && inside;
        if (h != hovered)
        {
            hovered = h;
            repaint();
        }
    }

    if (combo != nullptr)
    {
        const bool comboHovered = !occluded && combo->getScreenBounds().contains (mouse);
        // The flag lives on the combo itself and is also the record of the last state, so a
        // repaint follows only when it changes.
        if (comboHovered != styleFlag (*combo, styleKeys::liveHovered))
        {
            setStyleFlag (*combo, styleKeys::liveHovered, comboHovered);
            combo->repaint();
        }
    }

    if (stepperStyle)
    {
        const auto g = stepperGeometry();
        const auto local = getLocalPoint (nullptr, mouse);
        const bool overField = pointedAt && g.field.contains (local);
        // 0 is the left arrow, 1 the right and -1 neither. A plain Stepper stays at -1, as its
        // arrows are buttons of their own.
        int part = -1;
        if (pointedAt && kind != ControlKind::Stepper)
            part = g.leftArrow.contains (local) ? 0 : (g.rightArrow.contains (local) ? 1 : -1);

        if (overField != stepperHovered || part != stepperHoverPart)
        {
            stepperHovered = overField;
            stepperHoverPart = part;
            repaint();
        }

        if (kind == ControlKind::BubbleStepper)
            driveStepperBubble (pointedAt, occluded, mouse, g);
    }

    // The order counts: the hover caption takes the valueText just made, and the fade reads the
    // deadline a changed text may have set.
    refreshRoutes();
    refreshValueText();
    refreshKnobHover();
    stepValueLabelFade();

    const auto* bubble = StepperBubble::instance;
    const bool fading = valueLabel.isVisible()
                        && (valueLabelFade != 0.0f || valueLabelHeld
                            || juce::Time::getMillisecondCounterHiRes() < valueLabelUntil);
    // Lists what a later frame still has to follow or undo, such as a hover to clear, a reveal to
    // end or a fade to finish. New state of that kind has to be added here, or the control may go
    // to sleep in the middle of it.
    framesWanted = inside || hovered || stepperHovered || hoverValueShown || revealUntil != 0 || fading
                   || !routes.empty() || (bubble != nullptr && bubble->currentTarget() == this)
                   || (combo != nullptr && styleFlag (*combo, styleKeys::liveHovered));
}

// Uses the combo without a test, so it must be called only when there is one; refreshFrame makes
// sure of it through stepperStyle.
void ParameterControl::driveStepperBubble (bool pointedAt, bool occluded, juce::Point<int> mouse,
                                           const StepperGeometry& g)
{
    auto* bubble = StepperBubble::instance;
    if (bubble == nullptr)
        return;

    auto* panel = SelectionPanel::instance;
    const bool panelOpen = panel != nullptr && panel->isOpen();
    const auto local = getLocalPoint (nullptr, mouse);

    bool wanted = false;
    // With the mouse on the control, the bubble's own area counts too, widened by 2, so the mouse
    // can go from the field to the bubble without closing it.
    if (!occluded)
        wanted = pointedAt ? g.field.getUnion (bubble->bubbleArea (this)).expanded (2).contains (local)
                           : g.field.contains (local);

    // While the selection panel is open, the bubble neither passes to another control nor leaves
    // the one it has. Otherwise show is called on each refresh, which keeps its text and thumb up
    // to date.
    if (wanted && !(panelOpen && bubble->currentTarget() != this))
    {
        const auto indicator = positionIndicator (g);
        bubble->show (this, g.text, g.leftArrow.getUnion (g.rightArrow), combo->getText(), indicator.track,
                      indicator.thumb, currentTextInset (g.text));
    }
    else if (bubble->currentTarget() == this && !panelOpen)
    {
        bubble->release (this);
    }
}

void ParameterControl::refreshRoutes()
{
    if (processor == nullptr || destinationId.isEmpty())
        return;

    // Hover and preview changes move the display revision, route edits the matrix revision.
    const auto counter = processor->getMatrixRevision() + processor->getDisplayRevision();
    const auto source = activeSourceId (processor);
    if (counter != routesCounter || source != routesSourceId)
    {
        routesCounter = counter;
        routesSourceId = source;
        routes = routesForParameter (processor, destinationId);
        // advanceGhost returns false without routes, so the ticker is woken whenever a rebuilt
        // list has some.
        if (!routes.empty())
            GhostTicker::get().wake (this);
        repaint();
    }

    // Checked apart from the revisions above, so a change in the shown source or its amount still
    // repaints when the route list was not rebuilt.
    const auto shown = shownSourceFor (processor, destinationId, shownSourceId);
    const float amount = shown.isNotEmpty() ? processor->getRouteAmount (shown, destinationId) : 0.0f;
    if (shown != shownSourceId || std::abs (amount - shownAmount) > routeTolerance)
    {
        shownSourceId = shown;
        shownAmount = amount;
        repaint();
    }

    // A highlighted route repaints on every refresh. Without routes advanceGhost stops before it
    // touches ghostValue, so the leftover is cleared here.
    if (anyRouteHighlighted (routes, processor))
        repaint();
    else if (routes.empty() && ghostValue != 0.0f)
    {
        ghostValue = 0.0f;
        repaint();
    }
}

void ParameterControl::refreshValueText()
{
    if (parameter == nullptr || combo != nullptr)
        return;

    // Formatting a value is the dearest step of a tick; a text is made again only when the value
    // or something a custom text reads moved. Both checks run, so each keeps its last seen state.
    const float value = parameter->getValue();
    const bool inputsMoved = valueTextFunction && valueTextInputsMoved();
    if (value == valueTextOf && !inputsMoved)
        return;
    valueTextOf = value;

    juce::String text;
    if (valueTextFunction)
        text = valueTextFunction();
    if (text.isEmpty())
        text = currentValueText();

    // Different values can give the same text, and such a change should not bring up the value
    // label.
    if (text == valueText)
        return;

    valueText = text;
    valueLabel.setText (text, juce::dontSendNotification);
    if (captionShowsValue)
        captionLabel.setText (text, juce::dontSendNotification);
    if (style == ControlStyle::Field)
        repaint();
    // The first text a control gets does not raise the label; later changes do.
    if (valueTextSeen && valueLabel.isVisible())
        valueLabelUntil = juce::Time::getMillisecondCounterHiRes() + valueLabelShowMs;
    valueTextSeen = true;
}

// Answers and records at once: a second call straight after finds nothing moved, so call it once
// per refresh. The loop goes through all inputs even after finding a change, to leave none with an
// old value.
bool ParameterControl::valueTextInputsMoved()
{
    bool moved = valueTextInputsOf.size() != valueTextInputs.size();
    // New entries start at -1, outside the normalised range, so they count as moved the first
    // time.
    valueTextInputsOf.resize (valueTextInputs.size(), -1.0f);
    for (size_t i = 0; i < valueTextInputs.size(); ++i)
    {
        const float v = valueTextInputs[i]->getValue();
        moved = moved || v != valueTextInputsOf[i];
        valueTextInputsOf[i] = v;
    }
    // Synced times read in milliseconds follow the tempo.
    const double tempo = processor != nullptr ? processor->getPublishedTempo() : 0.0;
    moved = moved || tempo != valueTextTempoOf;
    valueTextTempoOf = tempo;
    return moved;
}

// Swaps a knob's caption for its value while the mouse is over it. Captions that always show the
// value or can be edited are left alone.
void ParameterControl::refreshKnobHover()
{
    if (slider == nullptr || !captionLabel.isVisible() || captionShowsValue || captionLabel.isEditableOnDoubleClick())
        return;

    // The button test keeps the value up when a drag leaves the control.
    const bool h = mouseOverSelfOrChild() || isMouseButtonDown (true);
    if (h == hoverValueShown)
    {
        if (h && captionLabel.getText() != valueText)
            captionLabel.setText (valueText, juce::dontSendNotification);
        return;
    }

    hoverValueShown = h;
    captionLabel.setText (h ? valueText : caption, juce::dontSendNotification);
    captionLabel.setColour (juce::Label::textColourId, h || compact ? palette.text : palette.textMuted);
}

void ParameterControl::stepValueLabelFade()
{
    if (!valueLabel.isVisible())
    {
        // A label hidden during a fade would leave the caption partly transparent, so its full
        // alpha is restored here.
        if (valueLabelFade != 0.0f)
        {
            valueLabelFade = 0.0f;
            captionLabel.setAlpha (1.0f);
        }
        return;
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    const float target = valueLabelHeld || now < valueLabelUntil ? 1.0f : 0.0f;
    // The clock restarts whenever the fade rests, so a fade that starts after the control slept
    // steps one tick's length, not the whole sleep.
    const double dt = lastFadeTime == 0.0 ? 1000.0 / maxControlRefreshRate : now - lastFadeTime;
    lastFadeTime = now;

    if (valueLabelFade != target)
    {
        // A full fade takes 150 ms: ticks of 30 ms move it by 0.2 and need five steps. A late tick
        // counts as 100 ms at most, so it can't finish the fade in one jump.
        const float step = (float) juce::jlimit (1.0, 100.0, dt) / 150.0f;
        valueLabelFade = target > valueLabelFade ? std::min (target, valueLabelFade + step)
                                                 : std::max (target, valueLabelFade - step);
        valueLabel.setAlpha (valueLabelFade);
        captionLabel.setAlpha (1.0f - valueLabelFade);
    }
    if (valueLabelFade == target)
        lastFadeTime = 0.0;
}

// Follows the modulation like a peak meter, growing at once and falling back over time. Returns
// false when there is nothing to animate: no routes, no processor or not on screen.
bool ParameterControl::advanceGhost()
{
    if (routes.empty() || processor == nullptr || !isShownOnScreen (*this))
        return false;

    const auto now = juce::Time::getMillisecondCounter();
    float v = 0.0f;
    if (destinationIndex >= 0 && destinationIndex < VantorelProcessor::numModDestinations)
    {
        v = processor->takeDisplayValue (destinationIndex);
        // Not-a-number means there is no display value to take, and the matrix's own offset is
        // used in its place.
        if (std::isnan (v))
            v = processor->getModulationMatrix().modulationOffset (destinationIndex);
    }

    // Slides in a straight line from the peak to the present value. With a peak of 0.8 and a value
    // of 0.2, after 50 ms it is 0.8 - 0.25 * 0.6 = 0.65.
    float e = ghostPeak + (float) std::min ((double) (now - ghostPeakTime) / ghostSlideMs, 1.0) * (v - ghostPeak);
    // A value at least as far from zero as the slide, or on the other side of zero, becomes the
    // new peak at once. A finished slide also meets this test, so the next fall starts from a
    // fresh time.
    if (std::abs (v) >= std::abs (e) || (ghostPeak > 0.0f && v < 0.0f) || (ghostPeak < 0.0f && v > 0.0f))
    {
        ghostPeak = v;
        ghostPeakTime = now;
        e = v;
    }
    if (std::abs (e - ghostValue) > 0.0001f)
    {
        ghostValue = e;
        repaint();
    }
    return true;
}
} // namespace vantorel
