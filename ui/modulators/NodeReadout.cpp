/*
 * Runs two small fields that turn drags, clicks and typing into callbacks for the owner. A press
 * starts a possible drag; if the pointer has not moved by the release, a text box opens instead.
 * While the box exists the field listens to the mouse globally, and closeEditor is the one place
 * that undoes this and reports typed text. NodeReadout relays the fields' callbacks, turning a
 * typed level from percent into 0..1 and passing the position on as text.
 */
#include "ui/modulators/NodeReadout.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
juce::Colour ink()
{
    return themeExtras.textOverride.getAlpha() != 0 ? themeExtras.textOverride : palette.text;
}
} // namespace

NodeReadout::Field::~Field()
{
    // Removes the global mouse listener if a box is still open, so the desktop keeps no pointer to
    // a deleted field.
    closeEditor (false);
}

void NodeReadout::Field::setText (const juce::String& newText, bool canEdit)
{
    editable = canEdit;
    setMouseCursor (editable ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    // New text is dropped while the box is open, although editability and cursor still change. A
    // later call after closing brings the text up to date.
    if (editor == nullptr && newText != text)
    {
        text = newText;
        repaint();
    }
}

void NodeReadout::Field::clear()
{
    editable = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (text != "-")
    {
        text = "-";
        repaint();
    }
}

juce::Colour NodeReadout::Field::accent() const
{
    return dimIfModuleOff (this, sitsOnDrawer (this) ? inheritedPanelAccent (this) : palette.accent);
}

void NodeReadout::Field::resized()
{
    if (editor != nullptr)
        editor->setBounds (2, 3, std::max (0, getWidth() - 6), std::max (0, getHeight() - 6));
}

void NodeReadout::Field::paint (juce::Graphics& g)
{
    // The rightmost pixel column is left out of the tints because it holds the separator drawn
    // below.
    const auto area = getLocalBounds().withTrimmedRight (1);
    g.fillAll (cardFillColour());
    g.setColour (ink().withAlpha ((juce::uint8) 18));
    g.fillRect (area);
    if (editable && pointer::isOver (*this, true))
    {
        g.setColour (accent().withAlpha ((juce::uint8) 26));
        g.fillRect (area);
    }
    g.setColour (palette.cardEdge);
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
    if (editor != nullptr)
        return;
    g.setFont (fontFor (9.5f, false, 0.0f, 1));
    drawTextPicture (g, text.toUpperCase(), area, juce::Justification::centred, false,
                     editable ? ink() : palette.textMuted.withAlpha ((juce::uint8)140));
}

void NodeReadout::Field::mouseDown (const juce::MouseEvent& e)
{
    if (editor != nullptr)
    {
        // A press anywhere but in the box (heard as a global listener) cancels the typing.
        if (e.eventComponent != editor.get())
            closeEditor (false);
        return;
    }
    if (editable && e.eventComponent == this)
    {
        dragged = false;
        if (onDragStart)
            onDragStart();
    }
}

void NodeReadout::Field::mouseDrag (const juce::MouseEvent& e)
{
    // The global listener also delivers drags that began on other components, hence the test on
    // the event's component.
    if (!editable || editor != nullptr || e.eventComponent != this)
        return;
    const auto offset = e.getOffsetFromDragStart();
    if (!dragged && offset.x == 0 && offset.y == 0)
        return;
    // Any movement counts, even purely sideways, and stops the release from opening the box.
    dragged = true;
    // Passes the total distance since the press, not the step since the last event, with up as
    // positive: 10 pixels above the press gives 10.
    if (onDrag)
        onDrag (-offset.y);
}

void NodeReadout::Field::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == this && editable && !dragged && editor == nullptr)
        openEditor();
    dragged = false;
}

void NodeReadout::Field::openEditor()
{
    if (editor != nullptr)
        return;
    editor = std::make_unique<juce::TextEditor>();
    applyFont (*editor, 9.5f, false, 0.0f, 1);
    editor->setJustification (juce::Justification::centred);
    editor->setIndents (0, 0);
    editor->setColour (juce::TextEditor::backgroundColourId, cardFillColour());
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, ink());
    editor->setColour (juce::TextEditor::highlightColourId, accent().withAlpha ((juce::uint8) 76));
    // The unit is cut off so that only the number is edited: "120 ms" becomes "120" and "50%"
    // becomes "50". A text without a space is kept whole.
    editor->setText (text.upToFirstOccurrenceOf (" ", false, false).removeCharacters ("%"), false);
    editor->selectAll();
    editor->onReturnKey = [this] { closeEditor (true); };
    editor->onEscapeKey = [this] { closeEditor (false); };
    editor->onFocusLost = [this] { closeEditor (false); };
    addAndMakeVisible (*editor);
    // The box only gets its bounds in resized, which does nothing before the editor exists, so it
    // is called by hand here.
    resized();
    editor->grabKeyboardFocus();
    // Registered last and removed first in closeEditor; the early returns on the editor pointer
    // keep the two calls paired.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    repaint();
}

void NodeReadout::Field::closeEditor (bool commit)
{
    if (editor == nullptr)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    // The text has to be read before the box is destroyed below.
    const auto typed = editor->getText();
    // Out of the member first: deleting the box can lose its focus and call back here.
    auto closing = std::move (editor);
    closing->onFocusLost = nullptr;
    closing.reset();
    repaint();
    // Reported last, when the editor pointer is already null, so a handler that calls setText gets
    // its new text shown. Blank input counts as a cancel.
    if (commit && typed.trim().isNotEmpty() && onCommit)
        onCommit (typed);
}

//==============================================================================
NodeReadout::NodeReadout()
{
    addAndMakeVisible (levelField);
    addAndMakeVisible (positionField);
    // The relays look up the outer callback at the time of the call, so the owner may set or
    // replace it after construction.
    levelField.onDragStart = positionField.onDragStart = [this] {
        if (onDragStart)
            onDragStart();
    };
    levelField.onDrag = [this] (int pixels) {
        if (onDragLevel)
            onDragLevel (pixels);
    };
    positionField.onDrag = [this] (int steps) {
        if (onDragPosition)
            onDragPosition (steps);
    };
    levelField.onCommit = [this] (juce::String typed) {
        typed = typed.trim().removeCharacters ("%");
        // Text with other characters is ignored rather than read as 0. "75%" arrives as 0.75 and
        // "150" is limited to 1.
        if (typed.isNotEmpty() && typed.containsOnly ("0123456789.+-eE") && onLevelTyped)
            onLevelTyped (juce::jlimit (0.0f, 1.0f, (float) (typed.getDoubleValue() / 100.0)));
    };
    positionField.onCommit = [this] (juce::String typed) {
        if (onPositionTyped)
            onPositionTyped (typed);
    };
    clear();
}

void NodeReadout::setValues (float level, bool levelEditable, const juce::String& positionText)
{
    // Shown with one decimal and no percent sign, so 0.755 reads "75.5".
    levelField.setText (juce::String (juce::jlimit (0.0f, 1.0f, level) * 100.0f, 1), levelEditable);
    positionField.setText (positionText, true);
}

void NodeReadout::clear()
{
    levelField.clear();
    positionField.clear();
}

void NodeReadout::resized()
{
    // The level takes up to 52 pixels but leaves at least one for the position: a width of 40
    // splits into 39 and 1.
    const int c = std::min (52, std::max (0, getWidth() - 1));
    levelField.setBounds (0, 0, c, getHeight());
    positionField.setBounds (c, 0, getWidth() - c, getHeight());
}
} // namespace vantorel
