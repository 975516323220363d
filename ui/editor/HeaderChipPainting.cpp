/*
 * Holds the shared look of the header's chips: face geometry, fill, outline, ink, focus ring and
 * label size. A widget takes the face rectangle from its size, paints the chip in it, then the
 * ring, and draws its own content on top. Nothing is stored here; colours and corner sizes are
 * read from the theme on each call.
 */
#include "ui/editor/HeaderChipPainting.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// Scales the distance to white by x, so a smaller x is lighter and 1 changes nothing. A channel of
// 100 with x = 0.6896551 gives 255 - 155 * 0.69, cut to 148. Alpha is kept.
juce::Colour lightened (juce::Colour c, float x)
{
    auto channel = [x] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * x); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

juce::Rectangle<float> headerChipFace (int width, int height)
{
    return {0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1)};
}

float headerChipCorner()
{
    return themeMetrics.controlCorner + 1.0f;
}

void paintHeaderChip (juce::Graphics& g, juce::Rectangle<float> face, int emphasis, int state)
{
    const float k = headerChipCorner();
    auto fill = palette.controlFill;
    if (state == 2)
        fill = shade (fill, -themeMetrics.pressDarken);
    else if (state == 1)
        fill = shade (fill, 1.5f * themeMetrics.hoverLift);
    g.setColour (fill);
    g.fillRoundedRectangle (face, k);

    // A plain chip has no outline at rest. The accent chip keeps one at alpha 115, and hover or
    // press raises any outline to 204.
    if (emphasis == 1 || state != 0)
    {
        const auto base = emphasis == 1 ? palette.accent : palette.textMuted;
        const int alpha = juce::roundToInt (255.0f * (state != 0 ? 0.8f : 0.45f));
        g.setColour (base.withAlpha ((juce::uint8) alpha));
        // Half a pixel further in, so the 1 px stroke stays inside the face.
        g.drawRoundedRectangle (face.getX() + 0.5f, face.getY() + 0.5f, juce::jmax (0.0f, face.getWidth() - 1.0f),
                                juce::jmax (0.0f, face.getHeight() - 1.0f), k, 1.0f);
    }
}

juce::Colour headerChipInk (int emphasis, int state)
{
    if (emphasis == 1)
    {
        if (state == 2)
            return lightened (palette.accent, 0.6896551f);
        if (state == 1)
            return lightened (palette.accent, 0.8333333f);
        return palette.accent;
    }
    if (emphasis == 2)
    {
        if (state == 2)
            return palette.accent;
        return palette.textMuted.withAlpha ((juce::uint8) juce::roundToInt (255.0f * (state == 1 ? 0.9f : 0.55f)));
    }
    if (state == 2)
        return palette.accent;
    return state == 1 ? palette.text : palette.textMuted;
}

void paintFocusRing (juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> face)
{
    // Focus on a child counts too, so a widget with an inner editor keeps its ring while that
    // editor has the keyboard.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || (focused != &c && !c.isParentOf (focused)))
        return;
    g.setColour (palette.modAccent);
    g.drawRoundedRectangle (face.getX() + 0.5f, face.getY() + 0.5f, juce::jmax (0.0f, face.getWidth() - 1.0f),
                            juce::jmax (0.0f, face.getHeight() - 1.0f), themeMetrics.controlCorner, 1.0f);
}

juce::Font chipFont()
{
    return fontFor (9.5f, false, 0.09f, 1);
}

int chipWidthFor (const juce::String& text)
{
    // Rounded up before the padding: a text 30.2 wide gives 31 + 16 = 47.
    return (int) std::ceil (chipFont().getStringWidthFloat (text)) + 16;
}
} // namespace vantorel
