/*
 * Paints the flat fills behind the editor's regions and the two shadows beside the tab bar. Both
 * painters work across the full canvas width and take the tab bar's edges from the caller, so they
 * hold no state or layout of their own.
 */
#include "ui/editor/EditorBackdrop.h"

#include "ui/editor/EditorCanvas.h"
#include "ui/toolkit/BandedFills.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
constexpr float shadowBelowHeight = 12.0f;
constexpr float shadowAboveHeight = 8.04f;
constexpr int shadowAboveOffset = 25; // the upper shade sits this far above the tab bar's bottom

// The fade may run either way: the smaller y becomes the top and the distance the height. For a
// tab bottom of 444 the lower shade runs from 444 down to 456, and the upper one from 419 up to
// 410.96.
void fillFade (juce::Graphics& g, juce::Colour colour, float alpha, float opaqueY, float clearY)
{
    fillRoundedGradient (g,
                         juce::ColourGradient (colour.withAlpha (alpha), 0.0f, opaqueY,
                                               colour.withAlpha (0.0f), 0.0f, clearY, false),
                         juce::Rectangle<float> (0.0f, juce::jmin (opaqueY, clearY), (float)canvas::width,
                                                 std::abs (clearY - opaqueY)),
                         0.0f);
}
} // namespace

juce::Colour lowerDrawerFill()
{
    return applyTint (0, palette.panel);
}

void paintEditorBackdrop (juce::Graphics& g, int tabTop, int tabBottom)
{
    const int w = canvas::width, h = canvas::height;
    g.setColour (palette.standingBack);
    g.fillRect (0, 0, w, tabTop);
    // The tab band and the lower drawer cover the drawer's back unless one of them lets it through.
    if (!palette.tabBand.isOpaque() || !lowerDrawerFill().isOpaque())
    {
        g.setColour (palette.drawerBack);
        g.fillRect (0, tabTop, w, h - tabTop);
    }
    g.setColour (palette.tabBand);
    g.fillRect (0, tabTop, w, tabBottom - tabTop);
    g.setColour (lowerDrawerFill());
    g.fillRect (0, tabBottom, w, h - tabBottom);
}

void paintDrawerShadows (juce::Graphics& g, int tabBottom, float strength)
{
    if (strength <= 0.01f)
        return;

    // The cap at 2 limits the lower shade to an alpha of 0.84 and the upper one to 0.6; a strength
    // of 1 gives 0.42 and 0.3.
    const float s = juce::jlimit (0.0f, 2.0f, strength);
    const auto shade = palette.background;
    const auto bottom = (float)tabBottom;
    fillFade (g, shade, juce::jmin (1.0f, s * 0.42f), bottom, bottom + shadowBelowHeight);

    const auto above = (float)(tabBottom - shadowAboveOffset);
    fillFade (g, shade, juce::jmin (1.0f, s * 0.3f), above, above - shadowAboveHeight);
}
} // namespace vantorel
