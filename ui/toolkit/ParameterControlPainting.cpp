/*
 * Paints what a parameter control draws itself, both under and over its children.
 * ParameterControl::paint picks one of three looks: a value field, a stepper, or a placeholder
 * outline when there is no parameter. paintOverChildren then lays the drag, pulse and drop cues on
 * top and finishes with the knob's modulation arcs. Values are normalised to 0..1, and modulation
 * is kept as an offset from the current value; for knobs, ringGeometry turns both into angles, and
 * for fields they become heights. The painting reads the control's routes, ghost offset and hover
 * state without changing them, so a change shows only at the next repaint.
 */
#include "ui/toolkit/ParameterControlPainting.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/ControlTickers.h"
#include "ui/toolkit/FieldFrame.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
// A plain global: writing it repaints nothing by itself, so controls show or drop their drag cue
// only when they are next painted.
juce::String draggedSourceId;

namespace
{
// In normalised units. Spans and ghost offsets shorter than this are not drawn, and a range must
// pass the end of travel by more than this before it counts as clipped.
constexpr float minimumExtent = 1e-4f;

// {a, b}: the route's own range, amount times its minimum and maximum (mapped to -1..1 for a
// bipolar source), lower end first.
std::pair<float, float> routeRange (const ParameterRoute& route, const VantorelProcessor* processor)
{
    float m0 = route.minimum, m1 = route.maximum;
    if (isBipolarSource (route.source, processor))
    {
        // Stretches 0..1 to -1..1, so 0.5 becomes the neutral point: a minimum of 0.25 becomes
        // -0.5 and a maximum of 1 stays 1.
        m0 = 2.0f * m0 - 1.0f;
        m1 = 2.0f * m1 - 1.0f;
    }
    // A negative amount turns the range round, hence the sorting below: amount -0.5 over -0.5..1
    // gives 0.25 and -0.5, returned as {-0.5, 0.25}.
    const float x = route.amount * m0, y = route.amount * m1;
    return { std::min (x, y), std::max (x, y) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width,
                juce::PathStrokeType::EndCapStyle ends)
{
    juce::Path arc;
    // Angles are radians clockwise from twelve o'clock. The final true starts a new sub-path at
    // the arc's first point; without it a line would run there from the origin.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, ends));
}
} // namespace

RingGeometry ringGeometry (const ParameterControl& control)
{
    RingGeometry ring;
    const auto* slider = control.slider.get();
    // Anything but a rotary slider with a parameter gets the default ring with isRotary false.
    // Callers test that flag before using the other fields, and a true flag also tells them that
    // slider and parameter are not null.
    if (slider == nullptr || control.parameter == nullptr
        || slider->getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        return ring;

    ring.isRotary = true;
    ring.hasRoutes = !control.routes.empty();
    const auto b = slider->getBounds().toFloat();
    ring.bounds = { b.getX() + 2.0f, b.getY() + 2.0f, std::max (b.getWidth() - 4.0f, 0.0f),
                    std::max (b.getHeight() - 4.0f, 0.0f) };
    ring.centre = ring.bounds.getCentre();

    // The modulation ring runs midway between the inner edge of the outer band (r - t) and the
    // edge of the cap. paintKnobModulation and paintCapPointer repeat these band and cap formulas,
    // so a change here must be made there too.
    const float r = std::min (ring.bounds.getWidth(), ring.bounds.getHeight()) / 2.0f;
    const float t = std::max (0.12f * r, 2.0f) * ThemeMetrics::ringThicknessFactor;
    const float rho = (r - t + ThemeMetrics::capRadiusFactor * r) / 2.0f;
    // Adjusts the radius so that the top of the circle falls on a whole pixel: with centre.y 30
    // and rho 20.3, 9.7 rounds to 10 and the radius becomes 20.
    ring.radius = ring.centre.y - (float) juce::roundToInt (ring.centre.y - rho);

    const auto rotary = slider->getRotaryParameters();
    const float v = control.parameter->getValue();
    ring.start = rotary.startAngleRadians;
    ring.sweep = rotary.endAngleRadians - rotary.startAngleRadians;
    ring.valueAngle = ring.start + ring.sweep * v;
    // Offsets from the value to either end of travel. At value 0.3 they are -0.3 and 0.7, and
    // valueAngle + sweep * low lands back on the start angle.
    ring.low = -v;
    ring.high = 1.0f - v;

    // Without a processor or either id there is no route to look up, and shownAmount stays 0.
    if (control.processor != nullptr && control.shownSourceId.isNotEmpty() && control.destinationId.isNotEmpty())
        ring.shownAmount = control.processor->getRouteAmount (control.shownSourceId, control.destinationId);
    ring.shownColour = sourceColour (control.shownSourceId, false);
    ring.onPanelSurface = sitsOnPanelSurface (control, true);
    return ring;
}

// Gives the absolute modulated position, while the control's member of the same name holds only
// the offset from the value. Without routes that offset is ignored, and the sum is held in range:
// 0.9 with an offset of 0.3 gives 1.
float ghostValue (const ParameterControl& control)
{
    if (control.parameter == nullptr)
        return 0.0f;
    const float v = control.parameter->getValue();
    return control.routes.empty() ? v : juce::jlimit (0.0f, 1.0f, v + control.ghostValue);
}

void paintDropHighlight (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> area, float corner)
{
    const auto colour = sitsOnPanelSurface (component, true) ? palette.standingAccent : palette.accent;
    g.setColour (withAlpha255 (colour, 0x2e));
    g.fillRoundedRectangle (area, corner);
    g.setColour (colour);
    // The two-pixel stroke is centred one pixel inside the area, so its outer edge meets the
    // area's edge instead of being cut off by it.
    g.drawRoundedRectangle (area.getX() + 1.0f, area.getY() + 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
                            std::max (area.getHeight() - 2.0f, 0.0f), corner, 2.0f);
}

void paintPulseHighlight (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float corner,
                          const juce::Component* component)
{
    // The test starts at the parent, so the component's own surface is not what decides. A null
    // component counts as not being on a panel.
    const bool onPanel = component != nullptr && sitsOnPanelSurface (component->getParentComponent(), false);
    // Keeps the hue but forces strong saturation and a fixed medium brightness, so a pale source
    // colour still stands out on the panel.
    if (onPanel)
        colour = juce::Colour::fromHSV (colour.getHue(), std::max (colour.getSaturation(), 0.85f), 0.62f,
                                        colour.getFloatAlpha());

    // The phase comes from the shared clock, not from a per-control counter, so all pulsing
    // controls swell together. The time stays in double until after the sine, as a large count in
    // float would make the motion jump. Nothing here asks for the next frame; the movement depends
    // on repeated repaints.
    const double seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    // m swings between 0.72 and 1 at 0.55 cycles a second, about 1.8 seconds for each swell, and
    // scales both the fill and the outline alpha.
    const float m = 0.72f + 0.28f * (float) (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 0.55 * seconds));

    g.setColour (colour.withAlpha (0.07f * m));
    g.fillRoundedRectangle (area.getX() + 1.0f, area.getY() + 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
                            std::max (area.getHeight() - 2.0f, 0.0f), corner);
    g.setColour (colour.withAlpha (m * (onPanel ? 0.85f : 0.7f)));
    g.drawRoundedRectangle (area.getX() + 1.5f, area.getY() + 1.5f, std::max (area.getWidth() - 3.0f, 0.0f),
                            std::max (area.getHeight() - 3.0f, 0.0f), corner, 1.2f);
}

void paintCapPointer (juce::Graphics& g, juce::Rectangle<float> knobBounds, float angle, bool enabled)
{
    const float c = ThemeMetrics::capRadiusFactor * std::min (knobBounds.getWidth(), knobBounds.getHeight()) / 2.0f;
    const auto centre = knobBounds.getCentre();
    juce::Path line;
    // The pointer is built upright around the origin, where negative y is up, from 30% to 84% of
    // the cap radius.
    line.startNewSubPath (0.0f, -0.3f * c);
    line.lineTo (0.0f, -0.84f * c);
    // Rotation has to come before translation: the line turns about the origin, which is then
    // moved to the knob's centre. The other order would swing the pointer around the component's
    // corner.
    line.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    auto colour = palette.capPointer;
    if (!enabled)
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    g.strokePath (line, juce::PathStrokeType (std::max (0.15f * c, 1.6f), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

void paintClipGlow (juce::Graphics& g, const RingGeometry& ring, float at, float direction)
{
    // Five arcs are stacked from the same end, longest first. As d goes from 0 to 1 the length
    // factor falls from 1 to 0.22 and the share of white grows from 0.14 to 0.7, so the tip is
    // brightest right at the end of travel. Drawn in the reverse order, the long arc would cover
    // the others.
    for (int i = 0; i < 5; ++i)
    {
        const float d = 0.25f * (float) i;
        // The lower bound of 1 keeps the division finite when the knob has shrunk to nothing.
        const float extent = (1.0f - 0.78f * d) * 1.75f / std::max (ring.radius * ring.sweep, 1.0f);
        // 'at' is an offset from the value in sweep units, and direction (1 or -1) says which way
        // the glow runs from there. paintKnobModulation passes the sign that points back into the
        // travel.
        const float from = ring.valueAngle + ring.sweep * at;
        const float to = from + direction * extent;
        g.setColour (ring.shownColour.withAlpha ((juce::uint8) 250).interpolatedWith (juce::Colours::white.withAlpha ((juce::uint8) 250),
                                                                                    (0.8f * d + 0.2f) * 0.7f));
        strokeArc (g, ring.centre, ring.radius, std::min (from, to), std::max (from, to), ring.ringWidth,
                   juce::PathStrokeType::butt);
    }
}

void paintFieldModulation (ParameterControl& control, juce::Graphics& g, juce::Rectangle<float> field)
{
    // Past this point routes has at least one entry, which the call to front() below relies on.
    if (control.routes.empty() || control.parameter == nullptr)
        return;

    const float x = field.getX() + 1.0f;
    const float h = std::max (field.getHeight() - 2.0f, 0.0f);
    const float yb = field.getY() + 1.0f + h;
    const float v = control.parameter->getValue();

    // All routes share the same two-pixel strip at the left edge, so where ranges overlap a later
    // route covers an earlier one.
    for (const auto& route : control.routes)
    {
        const auto [a, b] = routeRange (route, control.processor);
        // Taking the larger of 0 and b, and the smaller of 0 and a, makes the bar reach the value
        // itself even if the range lies wholly to one side. Value 0.5 with a range of -0.2..0.4
        // spans 0.3 to 0.9; in a field with h = 20 that is 6 to 18 pixels above the bottom.
        const float top = juce::jlimit (0.0f, 1.0f, v + std::max (0.0f, b));
        const float bottom = juce::jlimit (0.0f, 1.0f, v + std::min (0.0f, a));
        const float y0 = yb - h * top;
        // Keeps the bar at least one pixel tall, so a route with amount 0 still leaves a mark at
        // the value.
        const float y1 = std::max (yb - h * bottom, y0 + 1.0f);
        g.setColour (sourceColour (route.source, false).withAlpha (route.isActiveSource ? 0.95f : 0.55f));
        g.fillRect (juce::Rectangle<float> (x, y0, 2.0f, y1 - y0));
    }

    // The band covers the distance between the value and the modulated position, and the thin line
    // marks the modulated end. The offset is tested rather than the clamped result, so at a limit
    // the line remains although the band has no height.
    if (std::abs (control.ghostValue) >= minimumExtent)
    {
        const float yv = yb - h * juce::jlimit (0.0f, 1.0f, v);
        const float yg = yb - h * ghostValue (control);
        const float w = std::max (field.getWidth() - 2.0f, 0.0f);
        const auto colour = sourceColour (control.shownSourceId.isNotEmpty() ? control.shownSourceId
                                                                                : control.routes.front().source, false);
        g.setColour (withAlpha255 (colour, 56));
        g.fillRect (juce::Rectangle<float> (x, std::min (yv, yg), w, std::abs (yv - yg)));
        g.setColour (withAlpha255 (colour, 217));
        g.fillRect (juce::Rectangle<float> (x, yg - 0.75f, w, 1.5f));
    }
}

void ParameterControl::paint (juce::Graphics& g)
{
    // A paint follows a show after hiding, a new size or a theme: what the sleeping refresh
    // missed meanwhile is caught on the next tick.
    wakeRefresh();
    // Only controls with routes have a ghost to animate, so the others do not wake the ticker.
    if (!routes.empty())
        GhostTicker::get().wake (this);

    // Field style is tested first and so wins over a stepper kind. A control that is neither, but
    // has a parameter, paints nothing here and leaves its look to its children and
    // paintOverChildren.
    if (style == ControlStyle::Field)
    {
        paintField (g);
        return;
    }
    // The check on combo is also a precondition for paintStepperChrome, which reads the combo's
    // colour without testing it again.
    if (combo != nullptr && (kind == ControlKind::Stepper || kind == ControlKind::BubbleStepper
                             || kind == ControlKind::ListStepper))
    {
        paintStepperChrome (g);
        return;
    }
    if (parameter == nullptr)
    {
        const float i = compact ? 2.0f : 4.0f;
        const float w = std::max ((float) getWidth() - 2.0f * i, 0.0f);
        const float h = std::max ((float) getHeight() - 2.0f * i, 0.0f);
        // Height left free above the placeholder outline. Limiting it to h keeps the outline's
        // height from going negative: a control 60 high that is not compact has i = 4, h = 52 and
        // c = 12, so the outline starts at 16 and is 40 tall.
        const float c = std::min (h, compact ? 10.0f : 12.0f);
        g.setColour (palette.outline.withAlpha (0.5f));
        g.drawRoundedRectangle (i, i + c, w, h - c, 3.0f, 1.0f);
    }
}

void ParameterControl::paintField (juce::Graphics& g)
{
    const auto fb = fieldBounds().toFloat();
    const juce::Rectangle<float> r (fb.getX() + 0.5f, fb.getY() + 0.5f, std::max (fb.getWidth() - 1.0f, 0.0f),
                                    std::max (fb.getHeight() - 1.0f, 0.0f));
    const float corner = themeMetrics.controlCorner;
    // Both branches below must set this, as the text at the end is drawn with it.
    juce::Colour ink;

    // Compact fields on the drawer draw their own card, tinted and outlined more strongly on
    // hover. Other fields take both frame and text colour from paintFieldFrame.
    if (compact && sitsOnDrawer (this) && !styleFlag (*this, styleKeys::flushSides))
    {
        const auto a = hovered ? inheritedPanelAccent (this) : accentFor (this);
        fillCard (g, r, corner);
        if (hovered)
        {
            g.setColour (withAlpha255 (a, 31));
            g.fillRoundedRectangle (r, corner);
        }
        g.setColour (withAlpha255 (a, hovered ? 217 : 107));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                                std::max (r.getHeight() - 1.0f, 0.0f), corner, 1.0f);
        ink = dimIfModuleOff (this, withAlpha255 (palette.text, 230));
    }
    else
    {
        ink = paintFieldFrame (g, this, r, false).ink;
    }

    if (valueOnHover && levelBar && parameter != nullptr)
    {
        const float v = std::min (parameter->getValue(), 1.0f);
        // At zero the bar is skipped altogether. Otherwise it grows from the bottom: 0.25 in an
        // inner height of 20 fills the lowest 5 pixels.
        if (v > 0.0f)
        {
            const juce::Rectangle<float> inner (r.getX() + 1.0f, r.getY() + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
                                                std::max (r.getHeight() - 2.0f, 0.0f));
            const float hf = inner.getHeight() * v;
            const juce::Rectangle<float> bar (inner.getX(), inner.getBottom() - hf, inner.getWidth(), hf);
            const auto accent = accentFor (this);
            // The gradient runs from bottom to top of the bar itself, not of the field, so the top
            // edge has the same faint tint at each level.
            g.setGradientFill (juce::ColourGradient (withAlpha255 (accent, 140), bar.getX(), bar.getBottom(),
                                                     withAlpha255 (accent, 56), bar.getX(), bar.getY(), false));
            g.fillRoundedRectangle (bar, compact ? corner : 2.0f);
        }
    }

    // Drawn after the frame and level bar, which would cover it, and before the text, which has to
    // stay readable on top.
    if (parameter != nullptr)
        paintFieldModulation (*this, g, r);

    juce::String text = "--";
    if (parameter != nullptr)
    {
        // An empty result from valueTextFunction means no override, and the parameter's own text
        // is used.
        const auto custom = valueTextFunction ? valueTextFunction() : juce::String();
        text = custom.isNotEmpty() ? custom : parameter->getCurrentValueAsText();
        // At rest the caption stands in for the value. Hovering, pressing or a revealUntil still
        // ahead on the millisecond counter each keeps the value showing.
        if (valueOnHover && !hovered && !pressed && juce::Time::getMillisecondCounter() >= revealUntil)
            text = caption;
    }
    g.setFont (fontFor (namedFont (namedFontField).getHeight(), false, 0.0f, 1));
    drawFittedTextPicture (g, displayCase (this, text), fieldBounds(), juce::Justification::centred, 1, 0.6f,
                           ink);
}

void ParameterControl::paintStepperChrome (juce::Graphics& g)
{
    const auto geometry = stepperGeometry();
    const auto a = geometry.outline;
    const float k = styleFlag (*this, styleKeys::squareCorners) ? 0.0f : themeMetrics.stepperCorner;
    const bool flush = styleFlag (*this, styleKeys::flushSides);

    // Fills the card in one of three ways. It is a lambda because the bubble and list kinds may
    // run it twice, each time through a different clip, so that both parts belong to one
    // continuous card.
    const auto fill = [&] {
        if (flush)
        {
            // A flush stepper is filled across the full component width, ignoring the card's own
            // left and right edges and its corners.
            g.setColour (flatFieldFill (this));
            g.fillRect (juce::Rectangle<float> (0.0f, a.getY(), (float) getWidth(), a.getHeight()));
        }
        else if (sitsOnDrawer (this))
            fillCard (g, a, k);
        else
        {
            g.setColour (kind == ControlKind::Stepper ? combo->findColour (juce::ComboBox::backgroundColourId)
                                                      : palette.entryFill);
            g.fillRoundedRectangle (a, k);
        }
    };
    const auto outline = [&] {
        if (bubbleShown || flush)
            return;
        g.setColour (stepperHovered ? withAlpha255 (accentFor (this), 191) : palette.outline);
        g.drawRoundedRectangle (a.getX() + 0.5f, a.getY() + 0.5f, std::max (a.getWidth() - 1.0f, 0.0f),
                                std::max (a.getHeight() - 1.0f, 0.0f), k, 1.0f);
    };

    if (kind == ControlKind::Stepper)
    {
        fill();
        g.setColour (palette.outline);
        // Each divider stands halfway between an arrow and the text, moved down to a whole pixel
        // so that it stays one pixel sharp: an arrow ending at 20 and text starting at 23 give
        // 21.5, drawn at 21.
        const float x0 = (float) (geometry.leftArrow.getRight() + geometry.text.getX()) / 2.0f;
        const float x1 = (float) (geometry.text.getRight() + geometry.rightArrow.getX()) / 2.0f;
        for (const float x : { x0, x1 })
            g.fillRect (juce::Rectangle<float> (std::floor (x), a.getY() + 2.0f, 1.0f, std::max (a.getHeight() - 4.0f, 0.0f)));
        outline();
        return;
    }

    const auto field = geometry.field.toFloat();
    // The top of the arrow row splits the field: the part above is painted at each call, while the
    // row below gets its card only when hovered or when the bubble is shown.
    const float y0 = (float) geometry.leftArrow.getY();
    {
        // Clip changes last until the graphics state is restored, so each clipped step has its own
        // scope. Without it the next clip would be intersected with this one.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (field.withBottom (y0).getSmallestIntegerContainer());
        fill();
        outline();
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (field.withTop (y0).getSmallestIntegerContainer());
        const juce::Rectangle<float> row (a.getX(), y0, a.getWidth(), std::max (a.getBottom() - y0, 0.0f));
        const float rk = 0.8f * k;
        // The four flags are top left, top right, bottom left and bottom right. The top stays
        // square, since the row continues the card above it.
        const auto bottomRounded = [rk] (juce::Rectangle<float> r, bool left, bool right) {
            juce::Path p;
            p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), rk, rk, false, false, left, right);
            return p;
        };
        const bool open = stepperHovered || bubbleShown;
        if (open)
        {
            // Paints the whole card again, but the clip lets only the arrow row through; the
            // background tint then sets the row apart from the text area.
            fill();
            g.setColour (withAlpha255 (palette.background, 140));
            g.fillPath (bottomRounded (row, true, true));
        }
        // Part 0 is the left arrow and part 1 the right; other values highlight nothing.
        if (stepperHoverPart == 0 || stepperHoverPart == 1)
        {
            const auto cell = (stepperHoverPart == 0 ? geometry.leftArrow : geometry.rightArrow).toFloat().getIntersection (row);
            g.setColour (withAlpha255 (accentFor (this), 41));
            // A corner is rounded only where the cell reaches the card's side, so the edge between
            // the two cells stays straight.
            g.fillPath (bottomRounded (cell, cell.getX() <= a.getX(), cell.getRight() >= a.getRight()));
        }
        if (open)
        {
            for (int i = 0; i < 2; ++i)
            {
                const auto cell = (i == 0 ? geometry.leftArrow : geometry.rightArrow).toFloat();
                const auto c = cell.getCentre();
                const float s = std::min (0.18f * cell.getWidth(), 0.22f * cell.getHeight());
                // Mirrors the chevron: with d = 1 the middle point lies left of the other two and
                // it points left, with -1 it points right.
                const float d = i == 0 ? 1.0f : -1.0f;
                juce::Path chevron;
                chevron.startNewSubPath (c.x + d * s, c.y - s);
                chevron.lineTo (c.x - d * s, c.y);
                chevron.lineTo (c.x + d * s, c.y + s);
                g.setColour (i == stepperHoverPart ? accentFor (this) : palette.textMuted);
                g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            // Comes after the fills so that the row's tint and hover colour do not cover the
            // card's edge.
            outline();
        }
    }

    const auto indicator = positionIndicator (geometry);
    const auto t = indicator.track;
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Only a strip from k above the track down to its bottom is redrawn, so the outline's
        // lower corners and bottom edge close around the track without repainting the rest of the
        // frame.
        g.reduceClipRegion (juce::Rectangle<float> (a.getX(), t.getY() - k, a.getWidth(), k + t.getHeight())
                                .getSmallestIntegerContainer());
        g.setColour (palette.outline);
        g.drawRoundedRectangle (a.getX() + 0.5f, a.getY() + 0.5f, std::max (a.getWidth() - 1.0f, 0.0f),
                                std::max (t.getBottom() - a.getY() - 1.0f, 0.0f), k, 1.0f);
    }
    {
        // Clips to the rounded card, so a thumb at either end follows the corner instead of
        // sticking out as a square.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (a.getX(), a.getY(), a.getWidth(), t.getBottom() - a.getY(), k);
        g.reduceClipRegion (clip);
        g.setColour (accentFor (this));
        g.fillRect (indicator.thumb);
    }

    if (kind == ControlKind::ListStepper)
        drawChoiceText (g, geometry.text.toFloat());
}

void ParameterControl::paintOverChildren (juce::Graphics& g)
{
    // Computed before any cue, because the shape of the drag hint and the final modulation step
    // both depend on whether this is a knob.
    const auto ring = ringGeometry (*this);
    const auto local = getLocalBounds().toFloat();
    const float tile = themeMetrics.tileCorner;

    // While a source is dragged, each control with a destination shows this faint hint. The one
    // under the pointer leaves it out and gets the stronger drop highlight below.
    if (draggedSourceId.isNotEmpty() && destinationId.isNotEmpty() && !dropHover)
    {
        const auto c = sourceColour (draggedSourceId, false);
        if (ring.isRotary)
        {
            const float m = std::min (ring.bounds.getWidth(), ring.bounds.getHeight());
            const auto centre = ring.bounds.getCentre();
            const float outer = std::max (m + 3.0f, 0.0f);
            g.setColour (withAlpha255 (c, 26));
            g.fillEllipse (juce::Rectangle<float> (outer, outer).withCentre (centre));
            g.setColour (withAlpha255 (c, 178));
            // The stroke is centred on a diameter of m + 1.8 and is 1.2 wide, so its outer edge
            // ends at m + 3, exactly where the filled disc ends.
            g.drawEllipse (juce::Rectangle<float> (m + 1.8f, m + 1.8f).withCentre (centre), 1.2f);
        }
        else
        {
            g.setColour (withAlpha255 (c, 20));
            g.fillRoundedRectangle (1.0f, 1.0f, std::max (local.getWidth() - 2.0f, 0.0f),
                                    std::max (local.getHeight() - 2.0f, 0.0f), tile);
            g.setColour (withAlpha255 (c, 153));
            g.drawRoundedRectangle (1.5f, 1.5f, std::max (local.getWidth() - 3.0f, 0.0f),
                                    std::max (local.getHeight() - 3.0f, 0.0f), tile, 1.0f);
        }
    }

    if (anyRouteHighlighted (routes, processor)
        && kind != ControlKind::CycleField && kind != ControlKind::ModField && stepping != ControlStepping::DragStepped)
        paintPulseHighlight (g, local, sourceColour (sourceShownFor (destinationId, processor), false), tile, this);

    if (dropHover)
    {
        auto area = local;
        if (style == ControlStyle::Field || stepping == ControlStepping::DragStepped
            || (combo != nullptr && (kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper)))
        {
            const auto f = fieldBounds();
            // The smallest gap between the field and the control's edges limits the growth to 2
            // pixels at most, as anything outside the control would be cut off. With gaps of 1, 6,
            // 1 and 4 the area grows by 1; a negative gap gives 0.
            const int room = std::min ({ f.getX(), f.getY(), getWidth() - f.getRight(), getHeight() - f.getBottom() });
            area = f.toFloat().expanded ((float) juce::jlimit (0, 2, room));
        }
        paintDropHighlight (g, *this, area, tile);
    }

    // isRotary must be true here: paintKnobModulation uses slider without a null check. It comes
    // last, so the arcs lie above the highlights.
    if (ring.isRotary && ring.hasRoutes)
        paintKnobModulation (g);
}

void ParameterControl::paintKnobModulation (juce::Graphics& g)
{
    const auto ring = ringGeometry (*this);
    const auto angleAt = [&ring] (float fraction) { return ring.valueAngle + ring.sweep * fraction; };
    const auto arc = [&] (float from, float to, float width, juce::PathStrokeType::EndCapStyle ends) {
        strokeArc (g, ring.centre, ring.radius, angleAt (from), angleAt (to), width, ends);
    };

    for (const auto& route : routes)
    {
        const auto [neg, pos] = modulationSpan (route.amount, route.source, processor, route.minimum, route.maximum);
        // Cuts the span to the knob's travel; the uncut neg and pos are kept for the clipping test
        // further down.
        const float lo = std::max (ring.low, neg), hi = std::min (ring.high, pos);
        // Scales both tint and width, so an inactive route is fainter and also thinner: 4.2 *
        // 0.52, about 2.2 pixels.
        const float f = route.isActiveSource ? 1.0f : 0.52f;
        const auto c = sourceColour (route.source, route.isPreviewed);

        if (route.isActiveSource && hi - lo >= minimumExtent)
        {
            // A dark arc slightly wider than the ring, drawn first so that 0.15 pixels show on
            // either side of the coloured one and separate it from what lies beneath.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (ring.shadowAlpha * 255.0f)));
            arc (lo, hi, ring.ringWidth + ring.shadowExtra, juce::PathStrokeType::butt);
        }

        const auto [a, b] = routeRange (route, processor);
        const bool positive = route.amount >= 0.0f;
        // Splits the range at the value: part 0 lies below it and part 1 above. A range of
        // -0.4..0.4 gives {-0.4, 0} and {0, 0.4}; a range wholly above the value leaves part 0
        // empty, and the length test skips it.
        const std::pair<float, float> parts[2] = { { std::min (0.0f, a), std::min (0.0f, b) },
                                                   { std::max (0.0f, a), std::max (0.0f, b) } };
        for (int side = 0; side < 2; ++side)
        {
            const float from = std::max (parts[side].first, lo), to = std::min (parts[side].second, hi);
            if (to - from < minimumExtent)
                continue;
            // The side the amount points to gets full depth, the other 0.46. For a negative amount
            // the lower side is therefore the strong one.
            const float depth = (side == 1) == positive ? 1.0f : 0.46f;
            g.setColour (modulationTint (c, depth * f));
            arc (from, to, ring.ringWidth * f, juce::PathStrokeType::butt);
        }

        if (route.isActiveSource)
        {
            // At value 0.3 the lower limit is -0.3, so a span reaching to -0.4 is cut there and
            // glows at that end, inwards. Both ends can glow at once.
            if (neg < ring.low - minimumExtent)
                paintClipGlow (g, ring, lo, 1.0f);
            if (pos > ring.high + minimumExtent)
                paintClipGlow (g, ring, hi, -1.0f);
        }
    }

    const bool pie = style == ControlStyle::PieDial;
    if (!pie)
        paintCapPointer (g, ring.bounds, ring.valueAngle, slider->isEnabled());

    // This is the member, the raw offset. Everything below belongs to the ghost, so a knob without
    // live modulation ends here with its arcs and pointer already drawn.
    if (std::abs (ghostValue) < minimumExtent)
        return;

    // The qualifier is needed because the member ghostValue hides the free function. The
    // function's clamping keeps the ghost within the knob's travel.
    const float ghostAngle = ring.start + vantorel::ghostValue (*this) * ring.sweep;
    const float r = std::min (ring.bounds.getWidth(), ring.bounds.getHeight()) / 2.0f;
    const float t = pie ? std::max (0.17f * r, 1.8f) : std::max (0.12f * r, 2.0f) * ThemeMetrics::ringThicknessFactor;
    // Centre line of the outer band, so the ghost runs outside the route arcs, which use
    // ring.radius.
    const float radius = r - t / 2.0f;
    const auto c = ring.shownColour;

    // At a limit the clamped ghost can coincide with the value; the arc is then left out but the
    // dot is still drawn.
    if (std::abs (ghostAngle - ring.valueAngle) > 0.001f)
    {
        g.setColour (withAlpha255 (c, 153));
        strokeArc (g, ring.centre, radius, std::min (ghostAngle, ring.valueAngle), std::max (ghostAngle, ring.valueAngle),
                   0.6f * t, juce::PathStrokeType::rounded);
    }

    // Angles run clockwise from twelve and y grows downwards, hence sine for x and minus cosine
    // for y: angle 0 is the top, a quarter turn the right.
    const juce::Point<float> p (ring.centre.x + std::sin (ghostAngle) * radius, ring.centre.y - std::cos (ghostAngle) * radius);
    const float glow = 2.4f * t;
    // In a radial gradient the second point sets the radius, so the glow fades to nothing exactly
    // at the edge of the ellipse filled next.
    g.setGradientFill (juce::ColourGradient (withAlpha255 (c, 140), p, withAlpha255 (c, 0), p.translated (glow, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * glow, 2.0f * glow).withCentre (p));
    g.setColour (c.interpolatedWith (juce::Colours::white, 0.45f));
    g.fillEllipse (juce::Rectangle<float> (1.3f * t, 1.3f * t).withCentre (p));

    if (!pie)
    {
        // The layer fades the finished pointer as a whole to 35%. Begin and end must stay paired,
        // or later painting would land in the layer.
        g.beginTransparencyLayer (0.35f);
        paintCapPointer (g, ring.bounds, ghostAngle, slider->isEnabled());
        g.endTransparencyLayer();
    }
}
} // namespace vantorel
