/*
 * Draws the buttons, combo boxes, popup menus, labels, sliders and knobs from the current palette
 * and theme metrics. The draw methods mostly ask first which surface a component sits on (drawer,
 * standing panel or neither), choose colours for it, and then apply the style flags kept in the
 * component's properties. Hover and knob movement are eased levels held per component by the
 * shared animator and requested while painting. applyPaletteColours copies the palette into the
 * framework's colour ids, which several draw methods read back, so it has to run again after the
 * palette changes.
 */
#include "ui/toolkit/VantorelLookAndFeel.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintCache.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace vantorel
{
// Compared with juce::Time::getMillisecondCounterHiRes in easedKnobPosition, so it has to come
// from that same clock. Zero means that no knob intro plays.
double editorFirstPaintTime = 0.0;

namespace
{
namespace keys = styleKeys;

// Eased-level keys of the shared animator.
constexpr int hoverKey = 0;
// Must differ from hoverKey, because a knob asks for both levels on the same component.
constexpr int knobPositionKey = 1;

constexpr float buttonHoverTime = 0.18f;
constexpr float switchRestOutlineAlpha = 0.5f;
constexpr float knobHoverTime = 0.22f;
constexpr double knobIntroMs = 900.0;

// Disabling a component sends the target to 0, so its highlight fades out even under the pointer.
// A button's background and text ask with the same key and time constant and so follow one shared
// level.
float hoverOf (juce::Component& component, bool active, float timeConstant)
{
    return ease::level (component, component.isEnabled() && active ? 1.0 : 0.0, timeConstant, hoverKey);
}

// Places a one-pixel stroke on pixel centres so that it stays sharp and inside the component: 100
// by 20 gives x from 0.5 to 99.5 and y from 0.5 to 19.5. Sizes below one pixel give zero, not a
// negative extent.
juce::Rectangle<float> halfPixelInset (float width, float height)
{
    return {0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f)};
}

bool textOverrideActive()
{
    // Only a fully opaque colour counts as an override; one with alpha 254 or less is treated as
    // not set.
    return themeExtras.textOverride.isOpaque();
}

// The search starts at the component itself and tests whether the property is present, not what
// value it holds.
bool hasPanelAccentAbove (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (keys::panelAccent))
            return true;

    return false;
}

// Knobs and sliders on the standing panel, or on a lower panel while the theme overrides text.
bool drawsAsStanding (const juce::Component& component)
{
    return sitsOnPanelSurface (component, true) ||
           (textOverrideActive() && sitsOnStandingSurface (component));
}

juce::PathStrokeType roundStroke (float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, roundStroke (width));
}

// Follows the angle convention of addCentredArc, with 0 pointing up and angles growing clockwise,
// so pointers meet the ends of their arcs. With an angle of pi / 2 and an outer radius of 10, the
// line ends 10 pixels to the right of the centre.
void strokeRadial (juce::Graphics& g, juce::Point<float> centre, float angle, float innerRadius,
                   float outerRadius, float width)
{
    const auto at = [&] (float radius) {
        return juce::Point<float> (centre.x + std::sin (angle) * radius,
                                   centre.y - std::cos (angle) * radius);
    };

    juce::Path line;
    line.startNewSubPath (at (innerRadius));
    line.lineTo (at (outerRadius));
    g.strokePath (line, roundStroke (width));
}

// The eased position of a knob: an editor that has just opened sweeps its knobs from rest, later
// changes glide, and a drag follows the pointer exactly.
float easedKnobPosition (juce::Slider& slider, float pos)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const bool intro = editorFirstPaintTime > 0.0 && now - editorFirstPaintTime < knobIntroMs;
    const bool centred = styleFlag (slider, keys::bipolar) || styleFlag (slider, keys::pieDialBipolar);
    // A zero time constant while the mouse button is held removes the glide, so the knob does not
    // lag behind the drag.
    const float timeConstant = slider.isMouseButtonDown() ? 0.0f : (intro ? 0.75f : 0.3f);
    // During the intro the start is the rest position, 0.5 for centred knobs and 0 for the others.
    // Afterwards it equals the target, which leaves no sweep from rest.
    const float start = intro ? (centred ? 0.5f : 0.0f) : pos;
    return ease::level (slider, pos, timeConstant, knobPositionKey, start);
}

// Geometry and state shared by the pie and arc drawings, with angles in radians clockwise from the
// top. The angles have no default: drawRotarySlider must set both on its copy before a drawing
// function reads them.
struct KnobFrame
{
    juce::Point<float> centre;
    float radius;
    float angle;     // value angle
    float restAngle; // where the value arc starts
    juce::Colour ring;
    float hover;
    bool enabled;
};

void drawPieKnob (juce::Graphics& g, const juce::Slider& slider, juce::Rectangle<float> bounds,
                  const KnobFrame& k, juce::Colour accent, float startAngle, float endAngle, bool standing)
{
    const auto r = k.radius;
    // The ring is 17% of the radius wide, but at least 1.8 pixels. It is stroked half its width
    // inside the radius so that its outer edge lands on the radius: r = 20 gives q = 3.4 and an
    // arc radius of 18.3, covering 16.6 to 20.
    const auto q = juce::jmax (0.17f * r, 1.8f);
    const auto arcRadius = r - q * 0.5f;

    g.setColour (standing ? palette.standingKnobFace
                          : (sitsOnDrawer (slider) ? palette.drawerKnobFace : palette.knobFace));
    g.fillEllipse (bounds.reduced (q * 0.5f));

    g.setColour (k.ring);
    strokeArc (g, k.centre, arcRadius, startAngle, endAngle, q);

    const auto z = k.enabled ? accent : palette.textMuted;

    if (std::abs (k.angle - k.restAngle) > 0.001f)
    {
        // A centred knob below its middle has its value angle before the rest angle, so the two
        // are sorted to keep the arc running forwards.
        const auto from = juce::jmin (k.angle, k.restAngle), to = juce::jmax (k.angle, k.restAngle);

        // The glow is a translucent arc 2.2 times as wide, stroked first so that the solid value
        // arc lies on top of it. A glow strength of 1 gives an alpha of 0.18.
        if (themeMetrics.glowStrength > 0.01f && k.enabled)
        {
            g.setColour (withAlphaFraction (z, juce::jlimit (0.0f, 1.0f, 0.18f * themeMetrics.glowStrength)));
            strokeArc (g, k.centre, arcRadius, from, to, 2.2f * q);
        }

        g.setColour (shade (z, 0.15f * k.hover));
        strokeArc (g, k.centre, arcRadius, from, to, q);
    }

    g.setColour (z);
    // The pointer stops short of the ring. For r = 20 and q = 3.4 it ends at 20 - 1.45 * 3.4 =
    // 15.07, and its rounded end adds half the 2.2 pixel width, giving 16.17 against the ring's
    // inner edge at 16.6.
    strokeRadial (g, k.centre, k.angle, 0.0f, r - q * 0.5f - 0.95f * q, juce::jmax (0.11f * r, 1.2f));
    g.fillEllipse (juce::Rectangle<float> (1.1f * q, 1.1f * q).withCentre (k.centre));
}

void drawKnobCap (juce::Graphics& g, const KnobFrame& k, bool standing)
{
    const auto c = ThemeMetrics::capRadiusFactor * k.radius;
    const auto cap = juce::Rectangle<float> (2.0f * c, 2.0f * c).withCentre (k.centre);

    auto face = shade (standing ? palette.standingCapFace : palette.capFace, 0.08f * k.hover);

    if (!k.enabled)
        face = face.withSaturation (0.0f);

    const auto bevel = juce::jlimit (0.0f, 1.0f, themeMetrics.capBevel);
    const auto shadow = juce::jlimit (0.0f, 1.0f, themeMetrics.capShadow);

    // The theme's shadowStrength acts here purely as a switch; capShadow sets how dark the shadow
    // is.
    if (themeMetrics.shadowStrength > 0.01f && shadow > 0.01f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.1f * shadow));

        // Three overlapping translucent ellipses build a soft edge, darkest where they overlap
        // near the cap. For c = 20 the step is 1.6, so the largest has d = 4.8: it grows 2.4
        // pixels on each side and sits 3.84 pixels lower.
        for (int n = 3; n >= 1; --n)
        {
            const auto d = (float)n * juce::jmax (0.08f * c, 0.8f);
            g.fillEllipse (cap.expanded (d * 0.5f).translated (0.0f, 0.8f * d));
        }
    }

    // The face runs from lighter at the top to darker at the bottom. With a bevel of 0 both ends
    // equal the face colour and the cap looks flat; with 1 the bottom channels are divided by
    // 1.28, so 128 becomes 100.
    g.setGradientFill (juce::ColourGradient::vertical (
        shade (face, 0.2f * bevel), cap.getY(), timesInverse (face, 1.0f + 0.28f * bevel), cap.getBottom()));
    g.fillEllipse (cap);

    if (bevel > 0.01f)
    {
        // The white rim fades to nothing a quarter of the cap radius below the centre, so the
        // light seems to come from above. The thin dark line outside it separates the cap from
        // what lies behind.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.24f * bevel),
                                                           cap.getY(), juce::Colours::white.withAlpha (0.0f),
                                                           k.centre.y + c * 0.25f));
        g.drawEllipse (cap.reduced (0.7f), 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.22f * bevel));
        g.drawEllipse (cap.expanded (0.35f), 0.7f);
    }

    const auto pointer = standing ? palette.standingCapPointer : palette.capPointer;
    g.setColour (k.enabled ? pointer : withAlphaTimes (pointer, 0.5f));
    strokeRadial (g, k.centre, k.angle, 0.3f * c, 0.84f * c, juce::jmax (0.15f * c, 1.6f));
}

// Each knob keeps a picture of its last drawing: a knob is stroked again only when its value,
// hover, colours or size move, not whenever something over or beside it repaints.
struct KnobPicture : juce::ReferenceCountedObject
{
    PaintCache cache;
};

// The picture is stored among the slider's own properties, so it lasts as long as that property
// does and needs no separate cleanup. The returned reference must not be kept beyond it.
PaintCache& knobPictureOf (juce::Slider& slider)
{
    static const juce::Identifier id ("vantorelKnobPicture");
    auto& properties = slider.getProperties();
    // A property that is absent or holds another type gives null here, and a new picture is then
    // stored in its place.
    if (auto* held = dynamic_cast<KnobPicture*> (properties[id].getObject()))
        return held->cache;
    auto* made = new KnobPicture();
    // The var takes a counted reference to the new object, which makes the property its owner.
    properties.set (id, juce::var (made));
    return made->cache;
}

void drawArcKnob (juce::Graphics& g, const juce::Slider& slider, const KnobFrame& k, juce::Colour accent,
                  float startAngle, float endAngle, bool standing)
{
    const auto r = k.radius;
    // The ring thickness scales with the radius but has a floor of 2 pixels before the theme
    // factor. As in the pie drawing, the arc is moved inwards by half of it so that the outer edge
    // meets the radius.
    const auto t = juce::jmax (0.12f * r, 2.0f) * ThemeMetrics::ringThicknessFactor;
    const auto arcRadius = r - t * 0.5f;
    const auto z = k.enabled ? accent : withAlphaTimes (palette.textMuted, 0.6f);

    g.setColour (k.ring);
    strokeArc (g, k.centre, arcRadius, startAngle, endAngle, t);

    if (std::abs (k.angle - k.restAngle) > 0.001f)
    {
        const auto from = juce::jmin (k.angle, k.restAngle), to = juce::jmax (k.angle, k.restAngle);

        if (themeMetrics.glowStrength > 0.01f && k.enabled)
        {
            // Hover strengthens the glow by up to 60%. At glow strength 1 and full hover s is 1.6,
            // giving a wide arc of 3.24 t at alpha 0.144 and, over it, a narrower one of 2.28 t at
            // alpha 0.272.
            const auto s = juce::jlimit (0.0f, 2.0f, (1.0f + 0.6f * k.hover) * themeMetrics.glowStrength);
            g.setColour (withAlphaFraction (z, juce::jlimit (0.0f, 1.0f, s * 0.09f)));
            strokeArc (g, k.centre, arcRadius, from, to, (1.0f + 1.4f * s) * t);
            g.setColour (withAlphaFraction (z, juce::jlimit (0.0f, 1.0f, s * 0.17f)));
            strokeArc (g, k.centre, arcRadius, from, to, (1.0f + 0.8f * s) * t);
        }

        // The sheen blends from the accent at the lower left towards the sheen colour at the upper
        // right. It replaces the hover lightening of the plain arc, so with a sheen the hover
        // shows in the glow, ring and cap instead.
        if (themeMetrics.sheenStrength > 0.005f && k.enabled)
            g.setGradientFill ({z, k.centre.x - arcRadius, k.centre.y + arcRadius,
                                z.interpolatedWith (palette.sheen, themeMetrics.sheenStrength),
                                k.centre.x + arcRadius, k.centre.y - arcRadius, false});
        else
            g.setColour (shade (z, 0.15f * k.hover));

        strokeArc (g, k.centre, arcRadius, from, to, t);
    }

    // Marks the rest position with a short tick. It reaches 0.9 t to either side of the ring's
    // middle, so it stands out from the ring by 0.4 t both inwards and outwards.
    if (styleFlag (slider, keys::bipolar))
    {
        g.setColour (withAlphaTimes (k.ring, 3.0f));
        strokeRadial (g, k.centre, k.restAngle, arcRadius - 0.9f * t, arcRadius + 0.9f * t, 1.4f);
    }

    // Drawn last, so the cap covers whatever the glow and tick put inside its radius.
    drawKnobCap (g, k, standing);
}
} // namespace

// On a drawer the colour passed in is ignored and the accents take over. Buttons lit in both
// states then show their state by hue, modAccent for on and the panel's accent for off, since both
// are drawn as lit.
juce::Colour paintButtonFace (const juce::Button& button, juce::Colour c)
{
    if (!sitsOnDrawer (button))
        return dimIfModuleOff (button, c);

    if (!styleFlag (button, keys::litBothStates))
        return accentFor (button);

    return dimIfModuleOff (button,
                           button.getToggleState() ? palette.modAccent : inheritedPanelAccent (button));
}

// drawLabel recognises standard labels by comparing their colour with palette.text and
// palette.textMuted. If the palette changes without this call, labels relying on the default still
// carry the old colour and that match can fail.
void VantorelLookAndFeel::applyPaletteColours()
{
    // A text override moves menus and tooltips to the standing card colour along with their text,
    // so ink and background change together.
    const bool overridden = textOverrideActive();
    const auto menuText = overridden ? themeExtras.textOverride : palette.text;

    setColour (juce::ResizableWindow::backgroundColourId, palette.background);
    setColour (juce::Label::textColourId, palette.text);
    setColour (juce::ComboBox::backgroundColourId, palette.controlFill);
    setColour (juce::ComboBox::textColourId, palette.text);
    setColour (juce::ComboBox::outlineColourId, palette.outline);
    setColour (juce::ComboBox::arrowColourId, palette.textMuted);
    // An alpha below 255 makes the framework open the menu window as non-opaque where the desktop
    // allows it, so the corners outside the rounded background can stay clear.
    setColour (juce::PopupMenu::backgroundColourId,
               withAlpha255 (overridden ? palette.standingCard : palette.controlFill, 252));
    setColour (juce::PopupMenu::textColourId, menuText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlpha255 (palette.accent, 64));
    setColour (juce::PopupMenu::highlightedTextColourId, menuText);
    setColour (juce::TooltipWindow::backgroundColourId,
               withAlpha255 (overridden ? palette.standingCard : palette.controlFill, 245));
    setColour (juce::TooltipWindow::textColourId, menuText);
    setColour (juce::TooltipWindow::outlineColourId, palette.outline);
    setColour (juce::TextButton::buttonColourId, palette.controlFill);
    setColour (juce::TextButton::buttonOnColourId, palette.accent);
    setColour (juce::TextButton::textColourOffId, palette.textMuted);
    // Derived from the accent rather than taken from a fixed role, so the text follows whichever
    // accent the theme sets.
    setColour (juce::TextButton::textColourOnId, contrastingInk (palette.accent));
    setColour (juce::TextEditor::backgroundColourId, palette.background);
    setColour (juce::TextEditor::textColourId, palette.text);
    setColour (juce::TextEditor::outlineColourId, palette.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    setColour (juce::TextEditor::highlightColourId, withAlpha255 (palette.accent, 76));
    setColour (juce::TextEditor::highlightedTextColourId, palette.text);
    setColour (juce::CaretComponent::caretColourId, palette.accent);
    setColour (juce::ScrollBar::thumbColourId, withAlpha255 (palette.textMuted, 128));
    setColour (juce::MidiKeyboardComponent::whiteNoteColourId, palette.whiteKey);
    setColour (juce::MidiKeyboardComponent::blackNoteColourId, palette.blackKey);
    setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, palette.outline);
    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, palette.accent);
    setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, palette.background);
}

//==============================================================================
void VantorelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& background, bool highlighted, bool down)
{
    // The same flag makes drawButtonText choose its own colours and a smaller font, since there is
    // no face behind the text.
    if (styleFlag (button, keys::textOnly))
        return;

    const auto w = (float)button.getWidth(), h = (float)button.getHeight();
    const auto e = juce::jmax (0.0f, w - 1.0f), f = juce::jmax (0.0f, h - 1.0f);
    const juce::Rectangle<float> r (0.5f, 0.5f, e, f);
    const auto hover = hoverOf (button, highlighted || down, buttonHoverTime);
    const bool enabled = button.isEnabled();
    const bool toggled = button.getToggleState();
    const auto corner = themeMetrics.controlCorner;
    // Moves linearly from the resting alpha to the hover alpha, so a hover level of 0.5 gives the
    // midpoint of the two.
    const auto outlineAlpha = [hover]
    {
        return themeMetrics.outlineRestAlpha +
               (themeMetrics.outlineHoverAlpha - themeMetrics.outlineRestAlpha) * hover;
    };

    if (sitsOnDrawer (button))
    {
        auto face = paintButtonFace (button, background);

        if (!enabled)
            face = withAlphaTimes (face, themeMetrics.disabledAlpha);

        fillCard (g, r, corner);

        // An unlit drawer button shows just the card, a faint wash while hovered or pressed, and
        // an outline. Buttons lit in both states skip this branch even when toggled off.
        if (!toggled && !styleFlag (button, keys::litBothStates))
        {
            if (hover > 0.002f)
            {
                g.setColour (withAlphaFraction (face, (down ? 0.22f : 0.12f) * hover));
                g.fillRoundedRectangle (r, corner);
            }

            // A switch keeps an outline at rest, so it reads as pressable and not as a label.
            const auto alpha = down ? 0.95f
                                    : (button.getClickingTogglesState() ? juce::jmax (switchRestOutlineAlpha, outlineAlpha())
                                                                       : outlineAlpha());

            if (alpha > 0.004f)
            {
                // Inset so that the stroke's outer side meets the card's edge: a width of 100
                // gives e = 99 and an outline from 1 to 99, whose one-pixel stroke covers 0.5 to
                // 99.5.
                g.setColour (withAlphaFraction (face, alpha));
                g.drawRoundedRectangle (
                    {1.0f, 1.0f, juce::jmax (0.0f, e - 1.0f), juce::jmax (0.0f, f - 1.0f)}, corner, 1.0f);
            }

            return;
        }

        // Pressing a lit button darkens the frame colour by dividing its channels by 1.15; no
        // hover wash is drawn here because the frame receives the hover level itself.
        drawTintedFrame (g, r, down ? timesInverse (face, 1.15f) : face, corner, hover);
        return;
    }

    if (styleFlag (button, keys::flushTab))
    {
        // A selected tab gets no wash, as drawButtonText already marks it with the full text
        // colour.
        if (hover > 0.002f && !toggled)
        {
            g.setColour (withAlphaFraction (palette.text, 0.05f * hover));
            g.fillRect (r);
        }

        return;
    }

    // For a toggled TextButton the framework passes the on colour as the background. The fill
    // keeps the off colour instead, and the on colour is used for the frame further down.
    const auto base = toggled ? button.findColour (juce::TextButton::buttonColourId) : background;
    // Disabled is tested before pressed, and pressed before hover, so a held button darkens even
    // though its hover level is also rising.
    const auto face = !enabled ? withAlphaTimes (base, themeMetrics.disabledAlpha)
                               : (down ? shade (base, -themeMetrics.pressDarken)
                                       : shade (base, hover * themeMetrics.hoverLift));
    g.setColour (face);
    g.fillRoundedRectangle (r, corner);

    // Toggled buttons get the tinted frame. A navigation tab switches its edge to the accent once
    // the hover level passes 0.5 instead of blending, while other buttons fade their accent edge
    // in and use a fixed alpha of 0.2 when disabled.
    if (toggled)
        drawTintedFrame (g, r, paintButtonFace (button, background), corner, hover);
    else if (styleFlag (button, keys::navigationTab))
        drawEdge (g, r, corner,
                  hover > 0.5f && enabled ? withAlpha255 (palette.accent, 191) : palette.outline, 4);
    else
        drawEdge (g, r, corner, withAlphaFraction (accentFor (button), enabled ? outlineAlpha() : 0.2f), 4);
}

juce::Font VantorelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return namedFont (namedFontSwitch);
}

void VantorelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                          bool down)
{
    const auto w = button.getWidth(), h = button.getHeight();
    const bool enabled = button.isEnabled();
    const auto text = displayCase (button, button.getButtonText());

    if (styleFlag (button, keys::textOnly))
    {
        const bool active = highlighted || down;
        auto colour = styleFlag (button, keys::accentOnHover)
                          ? (active ? palette.accent : palette.textMuted)
                          : withAlphaFraction (palette.text, active ? 0.95f : 0.65f);

        // Disabled takes precedence over keyboard focus, and focus replaces the hover colour.
        if (!enabled)
            colour = withAlpha255 (palette.textMuted, 102);
        else if (button.hasKeyboardFocus (true))
            colour = palette.accent;

        // The font grows with the button only up to a height of 15: 10 pixels give a size of 6.2,
        // and 15 or more give 9.3.
        g.setFont (fontFor (0.62f * (float)juce::jmin (h, 15), false, 0.0f, 1));
        drawTextPicture (g, text, juce::Rectangle<int> (0, 0, w, h), juce::Justification::centred, true,
                         colour);
        return;
    }

    const auto font = getTextButtonFont (button, h);
    const bool onDrawer = sitsOnDrawer (button);
    // This must agree with drawButtonBackground on what counts as lit, or the text would be
    // coloured for a face that is not drawn. Being lit in both states matters only on a drawer.
    const bool lit = button.getToggleState() || (styleFlag (button, keys::litBothStates) && onDrawer);
    const auto hover = hoverOf (button, highlighted || down, buttonHoverTime);
    juce::Colour colour;

    if (styleFlag (button, keys::flushTab))
    {
        // Selection shows the full text colour at once, while hover moves an unselected tab at
        // most 55% of the way, so the two remain distinguishable.
        const auto m = button.getToggleState() ? 1.0f : 0.55f * hover;
        colour = palette.textMuted.interpolatedWith (palette.text, m);
    }
    else if (lit)
    {
        // The ink is adjusted against the surface actually painted behind it: the card on a
        // drawer, and elsewhere the off colour, which is also the fill of a toggled button.
        const auto background =
            onDrawer ? cardFillColour() : button.findColour (juce::TextButton::buttonColourId);
        colour = legibleOn (paintButtonFace (button, button.findColour (juce::TextButton::buttonOnColourId)),
                            background);
    }
    else
    {
        // Hover takes the resting colour up to 45% of the way towards the ink that contrasts with
        // the fill.
        colour = button.findColour (juce::TextButton::textColourOffId)
                     .interpolatedWith (contrastingInk (button.findColour (juce::TextButton::buttonColourId)),
                                        0.45f * hover);
    }

    if (!enabled)
        colour = withAlphaTimes (colour, 0.5f);

    // For an 80 by 24 button the vertical inset is min (4, 7) = 4. The side inset is 2 + 24 / 8 =
    // 5, unless an M is narrower than that, which leaves 70 pixels for the text.
    const auto yIndent = juce::jmin (4, juce::roundToInt (0.3 * h));
    const auto indent =
        juce::jmin (2 + juce::jmin (w, h) / 8, (int)std::ceil (font.getStringWidthFloat ("M")));
    // The extra indent is added on the left and removed from the width, so the centred text moves
    // right by half of it, and the right margin stays as it was.
    const auto extra = styleInt (button, keys::textIndent, 0);
    const auto textWidth = w - 2 * indent - extra;

    // A button too narrow for its insets draws no text, which also keeps a zero or negative width
    // from the text drawing.
    if (textWidth >= 1)
    {
        g.setFont (font);
        drawFittedTextPicture (g, text, {indent + extra, yIndent, textWidth, h - 2 * yIndent},
                               juce::Justification::centred, 1, 0.6f, colour);
    }
}

//==============================================================================
void VantorelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const bool overridden = textOverrideActive();
    const auto w = (float)width, h = (float)height;

    // The fill covers the whole window while the border is moved in by half a pixel, so its
    // one-pixel stroke is not cut off at the window's edge.
    g.setColour (overridden ? palette.standingCard : palette.controlFill);
    g.fillRoundedRectangle ({0.0f, 0.0f, w, h}, themeMetrics.popupCorner);
    g.setColour (overridden ? palette.standingOutline : shade (palette.outline, 0.12f));
    g.drawRoundedRectangle ({0.5f, 0.5f, w - 1.0f, h - 1.0f}, themeMetrics.popupCorner, 1.0f);
}

void VantorelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted,
                                             bool isTicked, bool hasSubMenu, const juce::String& text,
                                             const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                             const juce::Colour* textColour)
{
    // Painted before the framework draws the item, so the text, tick and icon land on top.
    // Separators and inactive items get no highlight.
    if (isActive && isHighlighted && !isSeparator)
    {
        const auto x = (float)area.getX(), y = (float)area.getY();
        const auto w = (float)area.getWidth(), h = (float)area.getHeight();

        g.setColour (withAlpha255 (palette.accent, 46));
        g.fillRoundedRectangle (
            {x + 3.0f, y + 1.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 2.0f)},
            juce::jmax (themeMetrics.controlCorner, 2.0f));
        // A two-pixel accent bar on the left side of the highlight. In a 24 pixel item the
        // highlight is 22 pixels high and the bar 14.
        g.setColour (palette.accent.withAlpha ((juce::uint8)255));
        g.fillRoundedRectangle ({x + 3.0f, y + 5.0f, 2.0f, juce::jmax (0.0f, h - 10.0f)}, 1.0f);
    }

    // The framework draws the item without its own highlight or highlighted text colour.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, false, isTicked, hasSubMenu,
                                             text, shortcutKeyText, icon, textColour);
}

void VantorelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    g.setFont (fontFor (11.5f, false, 0.0f, 1));
    // Switches on the same condition as the background in drawPopupMenuBackground, so headers
    // change ink together with the card beneath them.
    g.setColour (textOverrideActive() ? themeExtras.textMutedOverride : palette.textMuted);
    g.drawFittedText (upperCased (sectionName), area.getX() + 10, area.getY(),
                      juce::jmax (0, area.getWidth() - 10), area.getHeight(),
                      juce::Justification::centredLeft, 1);
}

juce::Font VantorelLookAndFeel::getPopupMenuFont()
{
    return fontFor (15.0f, false, 0.0f, 1);
}

void VantorelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth,
                                                     int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 8;
        return;
    }

    auto font = getPopupMenuFont();
    // k sets the width allowance as well as limiting the font. A standard height of 26 permits a
    // font of up to 20 and adds 52 pixels to the text's width; with no standard height, k comes
    // from the font itself.
    int k = standardMenuItemHeight;

    if (standardMenuItemHeight < 1)
        k = juce::roundToInt (1.3f * font.getHeight());
    else if (font.getHeight() > (float)standardMenuItemHeight / 1.3f)
        font.setHeight ((float)standardMenuItemHeight / 1.3f);

    idealWidth = (int)std::floor (font.getStringWidthFloat (text)) + 2 * k;
    // Every item is 24 pixels high, whatever the font.
    idealHeight = 24;
}

//==============================================================================
void VantorelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    // The liveHovered flag lets a box look hovered without the pointer over it; a disabled box
    // ignores both.
    const bool hovered = enabled && (pointer::isOver (box, true) || styleFlag (box, keys::liveHovered));
    const bool focused = enabled && box.hasKeyboardFocus (true);
    const auto w = (float)width, h = (float)height;

    // Without chrome the background and edge are left out, but the chevron is still drawn unless
    // hideArrow is set as well.
    if (!styleFlag (box, keys::noChrome))
    {
        const auto r = halfPixelInset (w, h);

        if (sitsOnDrawer (box))
        {
            fillCard (g, r, themeMetrics.comboCorner);

            if (hovered || focused)
            {
                g.setColour (withAlpha255 (accentFor (box), 191));
                g.drawRoundedRectangle (
                    {1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f)},
                    themeMetrics.comboCorner, 1.0f);
            }
        }
        else
        {
            // The box's own background colour is moved 38% towards the window background before
            // tinting, so a colour set on a single box still has an effect.
            auto fill = applyTint (3, box.findColour (juce::ComboBox::backgroundColourId)
                                          .interpolatedWith (palette.background, 0.38f));
            juce::Colour edge;

            if (hovered || focused)
            {
                edge = withAlpha255 (palette.accent, 191);

                // Focus and hover share the accent edge, and the lighter fill tells them apart: a
                // box that just has keyboard focus keeps its resting fill.
                if (hovered)
                    fill = shade (fill, 1.5f * themeMetrics.hoverLift);
            }
            else
            {
                edge = withAlpha255 (palette.outline, 89);
            }

            g.setColour (fill);
            g.fillRoundedRectangle (r, themeMetrics.controlCorner);
            drawEdge (g, r, themeMetrics.controlCorner, edge, 3);
        }
    }

    if (!styleFlag (box, keys::hideArrow))
    {
        juce::Path chevron;
        // The chevron is measured from the right edge: a 100 by 24 box gets points at (84, 10.5),
        // (87, 13.5) and (90, 10.5). positionComboBoxText keeps the label clear of this area.
        chevron.startNewSubPath (w - 16.0f, h * 0.5f - 1.5f);
        chevron.lineTo (w - 13.0f, h * 0.5f + 1.5f);
        chevron.lineTo (w - 10.0f, h * 0.5f - 1.5f);
        g.setColour (hovered ? palette.accent : palette.textMuted);
        g.strokePath (chevron, roundStroke (1.25f));
    }
}

juce::Font VantorelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return namedFont (namedFontField);
}

void VantorelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = box.getWidth(), h = box.getHeight();

    // Keeps the text off the chevron, which starts 16 pixels from the right. A width of 60 puts
    // the label at 2 to 42, with the arrow from 44. From 70 up both sides give 20 pixels so the
    // text can be centred in the box: a width of 100 gives 20 to 80.
    if (styleFlag (box, keys::hideArrow))
        label.setBounds (2, 1, w - 4, h - 2);
    else if (w < 70)
        label.setBounds (2, 1, juce::jmax (8, w - 20), h - 2);
    else
        label.setBounds (20, 1, juce::jmax (8, w - 40), h - 2);

    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void VantorelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool panelLabel = styleFlag (label, keys::panelLabel);
    // onStanding and throughOverride exclude each other, and both require the panelLabel flag;
    // other labels keep the colour they were given.
    const bool onStanding = panelLabel && sitsOnPanelSurface (label, false);
    const bool throughOverride =
        panelLabel && !onStanding && textOverrideActive() && sitsOnStandingSurface (label);

    // While a label is edited its editor shows the text, so this leaves the rest to the framework
    // and avoids drawing the text a second time underneath.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    if (const auto background = label.findColour (juce::Label::backgroundColourId);
        !background.isTransparent())
        g.fillAll (background);
    const auto m = label.isEnabled() ? 1.0f : 0.5f;

    auto colour = label.findColour (juce::Label::textColourId);

    if (onStanding)
    {
        // The two standard text colours are swapped for their standing counterparts by exact
        // comparison. Another colour is darkened instead, with 140 becoming about 100, to suit the
        // standing surface.
        if (colour == palette.text)
            colour = palette.standingText;
        else if (colour == palette.textMuted)
            colour = palette.standingTextMuted;
        else
            colour = timesInverse (colour, 1.4f);
    }
    else if (throughOverride)
    {
        // Unlike on the standing panel, a label with a colour of its own keeps it here.
        if (colour == palette.text)
            colour = themeExtras.textOverride;
        else if (colour == palette.textMuted)
            colour = themeExtras.textMutedOverride;
    }

    const auto font = getLabelFont (label);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    g.setFont (font);
    // The line limit is the number of whole font heights that fit the area, and at least one: an
    // area 40 high with a font height of 15 allows two lines.
    drawFittedTextPicture (g, displayCase (label, label.getText()), area, label.getJustificationType(),
                           juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                           label.getMinimumHorizontalScale(), withAlphaTimes (colour, m));

    const auto outline = label.findColour (juce::Label::outlineColourId);
    if (!outline.isTransparent())
    {
        // The dimming of disabled labels reaches the outline just in the ordinary case; on the
        // standing panel or under the override the outline keeps its full alpha.
        g.setColour (onStanding || throughOverride ? outline : withAlphaTimes (outline, m));
        g.drawRect (label.getLocalBounds());
    }
}

juce::Font VantorelLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();

    // A font already using the embedded typeface is returned untouched. Others are rebuilt with
    // the same height, boldness, kerning and horizontal scale, so a label changes typeface but
    // keeps its other settings.
    if (font.getTypefaceName() == embeddedTypeface (false)->getName())
        return font;

    return fontFor (font.getHeight(), font.getTypefaceStyle().contains ("Bold"), font.getExtraKerningFactor(),
                    1)
        .withHorizontalScale (font.getHorizontalScale());
}

//==============================================================================
void VantorelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    // Styles other than LinearVertical take the horizontal geometry, and sliderPos is then read as
    // an x coordinate.
    const bool vertical = style == juce::Slider::LinearVertical;
    const bool onDrawer = sitsOnDrawer (slider);
    const bool enabled = slider.isEnabled();
    const auto bx = (float)x, by = (float)y, bw = (float)width, bh = (float)height;

    // The track is 3 pixels thick and centred across the slider: a vertical slider 24 wide has it
    // at 10.5 to 13.5.
    const auto track = vertical ? juce::Rectangle<float> (bx + (bw - 3.0f) * 0.5f, by, 3.0f, bh)
                                : juce::Rectangle<float> (bx, by + (bh - 3.0f) * 0.5f, bw, 3.0f);

    if (onDrawer)
    {
        fillCard (g, track, 1.5f);
    }
    else
    {
        g.setColour (wellFillColour());
        g.fillRoundedRectangle (track, 1.5f);
        drawEdge (g, track, 1.5f, withAlpha255 (palette.outline, 166), 3);
    }

    const bool centred = styleFlag (slider, keys::bipolar);
    const auto f = enabled ? accentFor (slider) : palette.textMuted;
    juce::Rectangle<float> fill;

    if (vertical)
    {
        // The fill starts at the low end, or at the middle for a centred slider, and may run
        // either way from there. On a horizontal track from 0 to 100 a centred slider at 30 is
        // filled from 30 to 50.
        const auto from = centred ? track.getCentreY() : track.getBottom();
        fill = {track.getX(), juce::jmin (from, sliderPos), 3.0f, std::abs (from - sliderPos)};
    }
    else
    {
        const auto from = centred ? track.getCentreX() : track.getX();
        fill = {juce::jmin (from, sliderPos), track.getY(), std::abs (sliderPos - from), 3.0f};
    }

    if (onDrawer)
        g.setGradientFill (gradientBetween (shade (f, 0.25f), fill.getTopLeft(), timesInverse (f, 1.3f),
                                            fill.getBottomRight()));
    else
        g.setColour (f);

    g.fillRoundedRectangle (fill, juce::jmin (1.5f, themeMetrics.trackCorner));

    const auto hover = hoverOf (slider, slider.isMouseOverOrDragging(), buttonHoverTime);
    // The thumb spans 72% of the slider's cross size within 10 to 22 pixels, so 24 gives 17.28.
    // The lower limit also keeps the mark inside it at least 4 pixels long.
    const auto across = juce::jlimit (10.0f, 22.0f, 0.72f * (vertical ? bw : bh));
    const auto thumb =
        vertical ? juce::Rectangle<float> (bx + (bw - across) * 0.5f, sliderPos - 3.5f, across, 7.0f)
                 : juce::Rectangle<float> (sliderPos - 3.5f, by + (bh - across) * 0.5f, 7.0f, across);

    g.setColour (juce::Colour ((juce::uint8)0, (juce::uint8)0, (juce::uint8)0, (juce::uint8)71));
    // The shadow is half a pixel larger than the thumb and one pixel lower; it has to be painted
    // before the thumb, which covers its middle.
    g.fillRoundedRectangle (thumb.expanded (0.5f).translated (0.0f, 1.0f), 3.5f);

    g.setColour (withAlphaTimes (enabled ? palette.text : palette.textMuted, 0.86f + 0.14f * hover));
    g.fillRoundedRectangle (thumb, 3.5f);

    const auto markLength = across - 6.0f;
    const auto mark = vertical ? juce::Rectangle<float> (markLength, 1.5f).withCentre (thumb.getCentre())
                               : juce::Rectangle<float> (1.5f, markLength).withCentre (thumb.getCentre());
    g.setColour (enabled ? f.withAlpha ((juce::uint8)255) : withAlpha255 (f, 128));
    g.fillRect (mark);
}

void VantorelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> bounds ((float)x + 2.0f, (float)y + 2.0f, (float)juce::jmax (0, width - 4),
                                         (float)juce::jmax (0, height - 4));
    const bool standing = drawsAsStanding (slider);
    const bool enabled = slider.isEnabled();

    auto accent = palette.knobAccent;

    // The standing surface takes precedence over the drawer. On a drawer a panel accent found on
    // the slider or a parent replaces the general drawer accent.
    if (standing)
        accent = palette.standingKnobAccent;
    else if (sitsOnDrawer (slider))
        accent = hasPanelAccentAbove (slider) ? inheritedPanelAccent (slider) : palette.drawerKnobAccent;

    accent = dimIfModuleOff (slider, accent);

    const bool focused = enabled && slider.hasKeyboardFocus (false);

    KnobFrame k;
    k.centre = bounds.getCentre();
    k.radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    k.hover = hoverOf (slider, slider.isMouseOverOrDragging(), knobHoverTime);
    k.enabled = enabled;
    k.ring = withAlphaTimes (standing ? palette.standingKnobRing : palette.knobRing, 1.0f + 0.8f * k.hover);

    // Eased before the key is built, so each step of a glide has a different key and gets a new
    // picture.
    const auto p = easedKnobPosition (slider, pos);
    const bool pie = styleFlag (slider, keys::pieDial);
    const bool pieCentred = styleFlag (slider, keys::pieDialBipolar);
    const bool bipolar = styleFlag (slider, keys::bipolar);

    // Whatever can change the drawing has to go into this key. A value read in the lambda below
    // but left out here would keep the old picture on screen after it changes.
    PaintKey key;
    key.add (x).add (y).add (width).add (height).add (slider.getLocalBounds()).add (standing).add (enabled).add (focused);
    key.add (accent).add (k.hover).add (k.ring).add (p).add (startAngle).add (endAngle);
    key.add (pie).add (pieCentred).add (bipolar).add (sitsOnDrawer (slider)).addTheme();

    knobPictureOf (slider).draw (g, slider.getLocalBounds(), key.value(), [&] (juce::Graphics& picture) {
        if (focused)
        {
            // The focus frame follows the whole component and not the knob's square, which is why
            // the picture covers the slider's full local bounds.
            picture.setColour (standing ? palette.standingAccent : palette.accent);
            picture.drawRoundedRectangle (halfPixelInset ((float)slider.getWidth(), (float)slider.getHeight()),
                                          themeMetrics.controlCorner, 1.0f);
        }

        auto frame = k;
        if (pie)
        {
            // The centred pie pointer uses its own sweep of 1.5 pi around the top instead of the
            // slider's angles: p = 0 gives -135 degrees, 0.5 points up and 1 gives 135. The ring
            // behind it still runs from startAngle to endAngle.
            frame.angle = pieCentred ? (p - 0.5f) * 1.5f * juce::MathConstants<float>::pi
                                     : startAngle + p * (endAngle - startAngle);
            frame.restAngle = pieCentred ? 0.0f : startAngle;
            drawPieKnob (picture, slider, bounds, frame, accent, startAngle, endAngle, standing);
            return;
        }

        frame.angle = startAngle + p * (endAngle - startAngle);
        // The midpoint equals the value angle at p = 0.5, so a centred knob in its middle shows no
        // value arc. With angles of 1.25 pi and 2.75 pi this is 2 pi, pointing straight up.
        frame.restAngle = bipolar ? (startAngle + endAngle) * 0.5f : startAngle;
        drawArcKnob (picture, slider, frame, accent, startAngle, endAngle, standing);
    });
}
} // namespace vantorel
