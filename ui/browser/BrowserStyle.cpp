/*
 * Gives the patch browser its colours, corner sizes, font and text-field look, drawn from the
 * shared theme. The getters look the theme up on every call, so a caller that keeps a returned
 * colour keeps the old theme's value. For text fields, styleTextField therefore registers
 * functions instead of fixed colours.
 */
#include "ui/browser/BrowserStyle.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ThemedColours.h"

namespace vantorel::browserstyle
{
namespace
{
// The theme's hover tint for chips.
constexpr int hoverTintIndex = 14;

// The theme has no scrollbar radius of its own; its rows and scroll thumbs share this one.
constexpr float scrollThumbCorner = 3.0f;
} // namespace

// The browser's names for the palette's "standing" (card) entries.
juce::Colour background() { return palette.background; }
juce::Colour fieldFill() { return palette.standingFill; }
juce::Colour fieldText() { return palette.standingText; }
juce::Colour fieldWarning() { return palette.standingHighlight; }
juce::Colour fieldOnAccent() { return palette.standingCard; }
juce::Colour fieldMuted() { return palette.standingTextMuted; }
juce::Colour fieldEdge() { return palette.standingOutline; }
juce::Colour fieldAccent() { return palette.standingAccent; }

juce::Colour scrim() { return themeExtras.dialogShade; }

float controlCorner() { return themeMetrics.controlCorner; }
float cardCorner() { return themeMetrics.cardCorner; }
float scrollbarCorner() { return scrollThumbCorner; }

juce::Font font (float height, bool medium, float kerning)
{
    return fontFor (height, medium, kerning, 1);
}

void styleTextField (juce::TextEditor& field, juce::BorderSize<int> border, juce::Colour focusedOutline)
{
    applyFont (field, 12.0f, false, 0.0f, 1);
    field.setBorder (border);

    const auto outlineAlpha = focusedOutline.getAlpha();
    // Only the alpha of focusedOutline is used, its hue is dropped: the accent at alpha 0x99
    // becomes whatever the accent currently is, at 0x99, while a transparent colour leaves the
    // field without a focus outline.
    const auto focusedIsAccent = ! focusedOutline.isTransparent();
    bindThemedColour (field, juce::TextEditor::backgroundColourId, [] { return juce::Colours::transparentBlack; });
    bindThemedColour (field, juce::TextEditor::outlineColourId, [] { return juce::Colours::transparentBlack; });
    // Captured by value, so the function does not depend on this call's locals.
    bindThemedColour (field, juce::TextEditor::focusedOutlineColourId, [focusedIsAccent, outlineAlpha]
                      { return focusedIsAccent ? fieldAccent().withAlpha (outlineAlpha) : juce::Colours::transparentBlack; });
    bindThemedColour (field, juce::TextEditor::textColourId, [] { return fieldText(); });
    bindThemedColour (field, juce::TextEditor::highlightedTextColourId, [] { return fieldText(); });
    // 0x40 is 64 of 255, about a quarter opaque, which keeps the selected text readable.
    bindThemedColour (field, juce::TextEditor::highlightColourId, [] { return fieldAccent().withAlpha ((juce::uint8) 0x40); });
    bindThemedColour (field, juce::CaretComponent::caretColourId, [] { return fieldAccent(); });
    // Setting textColourId does not recolour text the editor already holds, so that is done here.
    field.applyColourToAllText (fieldText());
}

juce::Colour hoverTint (juce::Colour colour)
{
    return applyTint (hoverTintIndex, colour);
}

void paintCardBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The qualification is needed: unqualified, the name would find this function itself and
    // recurse without end.
    vantorel::paintCardBackground (g, area);
}
} // namespace vantorel::browserstyle
