#include "ui/browser/BrowserStyle.h"

namespace vantorel::browserstyle
{
// Until the toolkit's palette is available these are the values of its "dark" theme.
juce::Colour background() { return juce::Colour (0xff151920u); }
juce::Colour fieldFill() { return juce::Colour (0xff1f232cu); }
juce::Colour fieldText() { return juce::Colour (0xfff7faffu); }
juce::Colour fieldWarning() { return juce::Colour (0xffef934fu); }
juce::Colour fieldOnAccent() { return juce::Colour (0xff1f232cu); }
juce::Colour fieldMuted() { return juce::Colour (0xff98a3b2u); }
juce::Colour fieldEdge() { return juce::Colour (0xff323944u); }
juce::Colour fieldAccent() { return juce::Colour (0xff3cddffu); }

float controlCorner() { return 4.0f; }
float cardCorner() { return 7.0f; }
float scrollbarCorner() { return 3.0f; }

juce::Font font (float height, bool medium, float kerning)
{
    return juce::Font (height, medium ? juce::Font::bold : juce::Font::plain).withExtraKerningFactor (kerning);
}

void styleTextField (juce::TextEditor& field, juce::BorderSize<int> border, juce::Colour focusedOutline)
{
    field.setFont (font (12.0f, false, 0.0f));
    field.setBorder (border);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, focusedOutline);
    field.setColour (juce::TextEditor::textColourId, fieldText());
    field.setColour (juce::TextEditor::highlightedTextColourId, fieldText());
    field.setColour (juce::TextEditor::highlightColourId, fieldAccent().withAlpha ((juce::uint8) 0x40));
    field.setColour (juce::CaretComponent::caretColourId, fieldAccent());
    field.applyColourToAllText (fieldText());
}
} // namespace vantorel::browserstyle

namespace vantorel::browserstyle
{
juce::Colour hoverTint (juce::Colour colour)
{
    return colour;
}

void paintCardBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (fieldOnAccent());
    g.fillRoundedRectangle (area, cardCorner());
}
} // namespace vantorel::browserstyle
