/*
 * Paints a sound's caption and name and turns clicks into onStep or onOpen calls; the chip changes
 * neither text by itself, so new ones come in through the setters. resized places the two arrows,
 * arrowAt reads their bounds to decide what a press means, and paint works out the same 32 px
 * arrow share on its own, so the three have to change together.
 */
#include "ui/editor/PresetChip.h"

#include "ui/editor/HeaderChipPainting.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
PresetChip::PresetChip()
{
    for (auto* button : {&previousButton, &nextButton})
    {
        setStyleFlag (*button, styleKeys::textOnly, true);
        setStyleFlag (*button, styleKeys::accentOnHover, true);
        // The buttons' mouse events also arrive here, so a release over an arrow runs mouseUp and
        // repaints the chip's face.
        button->addMouseListener (this, false);
        addAndMakeVisible (*button);
    }
    previousButton.onClick = [this]
    {
        if (onStep)
            onStep (-1);
    };
    nextButton.onClick = [this]
    {
        if (onStep)
            onStep (1);
    };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetChip::setSoundName (const juce::String& name)
{
    soundName = name;
    repaint();
}

void PresetChip::setShelfAndFolder (const juce::String& shelf, const juce::String& folder)
{
    // Only the first folder level is kept: shelf "User" with folder "Bass/Sub" reads "User /
    // Bass". A folder without a slash is taken whole.
    const auto top = folder.upToFirstOccurrenceOf ("/", false, false);
    if (shelf.isEmpty())
        caption = {};
    else if (top.isEmpty())
        caption = shelf;
    else
        caption = shelf + " / " + top;
    repaint();
}

juce::String PresetChip::shownLabel() const
{
    return caption.isEmpty() ? juce::String ("PRESET") : caption.toUpperCase();
}

void PresetChip::resized()
{
    const int a = juce::jmax (0, getWidth() - 8);
    const int b = juce::jmin (a, 32);
    // A narrow chip serves the previous arrow first. At 200 px the arrows cover 164 to 180 and 180
    // to 196; at 30 px the next arrow shrinks to 6 px.
    const int c = juce::jmin (b, 16);
    const int h = juce::jmax (0, getHeight());
    previousButton.setBounds (a - b + 4, 0, c, h);
    nextButton.setBounds (a + c - b + 4, 0, b - c, h);
}

int PresetChip::arrowAt (juce::Point<int> position) const
{
    if (position.y < 0 || position.y >= getHeight() || position.x >= getWidth())
        return 0;
    // The name ends 4 px before the previous arrow; the next arrow reaches to the chip's edge.
    if (nextButton.getWidth() > 0 && position.x >= nextButton.getX())
        return 1;
    if (previousButton.getWidth() > 0 && position.x >= previousButton.getX() - 4)
        return -1;
    return 0;
}

void PresetChip::mouseUp (const juce::MouseEvent& event)
{
    repaint();
    // A release that began on a button is answered by its onClick; going on would step twice.
    if (event.eventComponent != this)
        return;
    const auto p = event.getPosition();
    if (p.x < 0 || p.x >= getWidth() || p.y < 0 || p.y >= getHeight())
        return;
    // Press and release must name the same arrow, so sliding off an arrow cancels the step. A
    // press that began on the body opens wherever inside the chip it ends.
    if (const int step = arrowAt (p); step != 0 && arrowAt (event.getMouseDownPosition()) == step)
    {
        if (onStep)
            onStep (step);
    }
    else if (onOpen && arrowAt (event.getMouseDownPosition()) == 0)
        onOpen();
}

void PresetChip::paint (juce::Graphics& g)
{
    const bool over = pointer::isOver (*this, false) || pointer::isOver (previousButton, false)
                      || pointer::isOver (nextButton, false);
    const int state = isMouseButtonDown (false) ? 2 : (over ? 1 : 0);
    paintHeaderChip (g, headerChipFace (getWidth(), getHeight()), 1, state);

    const int h = juce::jmax (0, getHeight());
    int room = juce::jmax (0, getWidth() - 16);
    const auto label = shownLabel();
    const auto font = chipFont();
    const int measured = (int) std::ceil (font.getStringWidthFloat (label)) + 1;
    // The label gets at most three fifths of the room left beside the arrows: at 200 px the room
    // is 184, so (552 - 96) / 5 = 91. Below 32 px of room this turns negative, hence the jmax when
    // drawing.
    const int labelWidth = juce::jmin (room, juce::jmin ((3 * room - 96) / 5, measured));
    room -= labelWidth;
    const int gap = juce::jmin (room, 8);

    g.setFont (font);
    drawTextPicture (g, label, juce::Rectangle<int> (8, 0, juce::jmax (0, labelWidth), h),
                     juce::Justification::centredLeft, true, headerChipInk (1, state));

    // After a 91 px label, 93 - 8 - 32 leaves 53 px from x 107 to 160, where arrowAt starts to
    // answer -1.
    const int nameWidth = room - gap - juce::jmin (room - gap, 32);
    g.setFont (fontFor (12.5f, true, 0.0f, 1));
    drawTextPicture (g, soundName,
                     juce::Rectangle<int> (labelWidth + gap + 8, 0, juce::jmax (0, nameWidth), h),
                     juce::Justification::centredLeft, true, palette.text);
}
} // namespace vantorel
