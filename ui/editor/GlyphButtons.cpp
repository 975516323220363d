/*
 * Draws the header's icon buttons with plain vector paths. A paint call first turns the button's
 * flags into a chip state, lays down the shared chip face and focus ring, and then strokes or
 * fills the glyph in the ink for that state. Glyphs are centred in the component size less one
 * pixel, clamped at zero. The buttons keep no state of their own beyond the glyph index, so a
 * repaint depends just on size, flags and theme.
 */
#include "ui/editor/GlyphButtons.h"

#include "ui/editor/HeaderChipPainting.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
namespace
{
constexpr float disabledFaceOpacity = 0.45f;
} // namespace

// The alpha is halved as an integer, so an opaque ink of 255 becomes 127.
juce::Colour headerButtonInk (int state, bool disabled)
{
    const auto ink = state == 2 ? palette.accent : (state == 1 ? palette.text : palette.textMuted);
    return disabled ? ink.withAlpha ((juce::uint8) (ink.getAlpha() / 2)) : ink;
}

juce::Path headerGlyphPath (int glyph, float fw, float fh)
{
    juce::Path path;
    if (glyph == 0 || glyph == 1)
    {
        // The arrow sits in a box of 11 x 9, centred.
        const float l = (fw - 11.0f) / 2.0f + 0.5f, t = (fh - 9.0f) / 2.0f + 0.5f;
        path.startNewSubPath (l + 0.5f, t + 2.5f);
        path.lineTo (l + 8.0f, t + 2.5f);
        path.quadraticTo (l + 11.0f, t + 2.5f, l + 11.0f, t + 5.5f);
        path.quadraticTo (l + 11.0f, t + 8.5f, l + 8.0f, t + 8.5f);
        path.lineTo (l + 3.0f, t + 8.5f);
        path.startNewSubPath (l + 3.0f, t);
        path.lineTo (l + 0.5f, t + 2.5f);
        path.lineTo (l + 3.0f, t + 5.0f);
        // Redo is undo mirrored about the box's middle, x = l + 5.5, so the two can't drift apart.
        if (glyph == 1)
            path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, l + 5.5f, 0.0f));
        return path;
    }

    float l = (fw - 11.0f) / 2.0f + 0.5f, t = (fh - 11.0f) / 2.0f + 0.5f, s = 11.0f;
    if (glyph == 3)
    {
        // The save-as disk is smaller to leave room for the plus at its top right. Moving it down
        // 2.5 while shrinking it from 11 to 8.5 keeps its bottom edge level with the save disk's.
        l -= 1.0f;
        t += 2.5f;
        s = 8.5f;
    }
    path.startNewSubPath (l, t);
    path.lineTo (l + 0.75f * s, t);
    path.lineTo (l + s, t + 0.25f * s);
    path.lineTo (l + s, t + s);
    path.lineTo (l, t + s);
    path.closeSubPath();
    path.addRectangle (l + 0.25f * s, t, 0.4f * s, 0.3f * s);
    path.addRectangle (l + 0.2f * s, t + 0.58f * s, 0.6f * s, 0.42f * s);
    return path;
}

GlyphButton::GlyphButton (const juce::String& name, int glyphIndex) : juce::Button (name), glyph (glyphIndex) {}

void GlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool disabled = !isEnabled();
    // Disabled comes first, so a pointer over a disabled button gives no hover or press look.
    const int state = disabled ? 0 : (down ? 2 : (highlighted ? 1 : 0));
    const auto face = headerChipFace (getWidth(), getHeight());
    // A disabled button also sinks its face into the card, so it does not read as one at rest.
    if (disabled)
        g.beginTransparencyLayer (disabledFaceOpacity);
    paintHeaderChip (g, face, 0, state);
    paintFocusRing (g, *this, face);

    const auto ink = headerButtonInk (state, disabled);
    const float fw = (float) juce::jmax (0, getWidth() - 1), fh = (float) juce::jmax (0, getHeight() - 1);
    g.setColour (ink);
    const float strokeWidth = glyph <= 1 ? 1.2f : 1.0f;
    g.strokePath (headerGlyphPath (glyph, fw, fh),
                  juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    if (glyph == 3)
    {
        // Repeats the origin and size that headerGlyphPath gives glyph 3, so change both together.
        // The two bars cross at (l + 10, t - 0.5), just outside the disk's cut corner.
        const float l = (fw - 11.0f) / 2.0f - 0.5f, t = (fh - 11.0f) / 2.0f + 3.0f, s = 8.5f;
        g.fillRect (l + s - 1.0f, t - 1.1f, 5.0f, 1.2f);
        g.fillRect (l + s + 0.9f, t - 3.0f, 1.2f, 5.0f);
    }
    // Closes the layer last so that ring and glyph fade along with the face.
    if (disabled)
        g.endTransparencyLayer();
}

OverflowButton::OverflowButton (const juce::String& name) : juce::Button (name) {}

void OverflowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int state = down ? 2 : (highlighted ? 1 : 0);
    const auto face = headerChipFace (getWidth(), getHeight());
    paintHeaderChip (g, face, 0, state);
    paintFocusRing (g, *this, face);

    g.setColour (headerButtonInk (state, false));
    const float fw = (float) juce::jmax (0, getWidth() - 1), fh = (float) juce::jmax (0, getHeight() - 1);
    // Bars 3.8 apart and 1.4 high end at t + 9, which fills the same 11 x 9 box as the arrows.
    const float x = (fw - 11.0f) / 2.0f + 0.5f, t = (fh - 9.0f) / 2.0f + 0.5f;
    for (float y : {t, t + 3.8f, t + 7.6f})
        g.fillRoundedRectangle (x, y, 11.0f, 1.4f, 0.7f);
}
} // namespace vantorel
