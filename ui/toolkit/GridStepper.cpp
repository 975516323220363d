/*
 * Shows two parameters as stacked fields and steps them with the mouse. The parameters hold the
 * values: choiceIndex works out the current choice from the normalised value, and stepPart writes
 * a neighbouring choice through the attachment, whose callback repaints. The mouse handlers find
 * the field with partAt and end in stepPart; paint takes its rectangles from the same partBounds,
 * so hit areas follow what is drawn. Part 0 is the upper field and part 1 the lower one
 * throughout.
 */
#include "ui/toolkit/GridStepper.h"

#include "ui/toolkit/FieldFrame.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/GridDivisions.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ThemedColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Each count is the number of equal bands its field cuts 0..1 into. The last two must match the
// bands in gridDivisions, or a step would no longer move the shown number by one choice.
constexpr int envelopeXChoices = 10;
constexpr int envelopeYChoices = 7;
constexpr int lfoGridChoices = 32;
constexpr int gridChoices = 9;

const char* const envelopeBeatLabels[envelopeXChoices] = { "1/32", "1/16", "1/8", "1/4", "1/2",
                                                           "1 BAR", "2 BAR", "4 BAR", "8 BAR", "16 BAR" };
const char* const envelopeTimeLabels[envelopeXChoices] = { "5 MS", "10 MS", "25 MS", "50 MS", "100 MS",
                                                           "250 MS", "500 MS", "1 S", "2 S", "5 S" };
const char* const envelopeLevelLabels[envelopeYChoices] = { "1 %", "2 %", "5 %", "10 %", "20 %", "25 %", "50 %" };

// A triangle 7 wide and 4 high about the centre of half; y grows downwards, so the upward tip has
// the smaller y.
juce::Path arrowPath (juce::Rectangle<float> half, bool up)
{
    const auto c = half.getCentre();
    juce::Path p;
    if (up)
        p.addTriangle (c.x - 3.5f, c.y + 2.0f, c.x + 3.5f, c.y + 2.0f, c.x, c.y - 2.0f);
    else
        p.addTriangle (c.x - 3.5f, c.y - 2.0f, c.x + 3.5f, c.y - 2.0f, c.x, c.y + 2.0f);
    return p;
}
} // namespace

void setUpCaption (juce::Component& parent, juce::Label& label, juce::String text)
{
    label.setText (text, juce::dontSendNotification);
    if (label.getJustificationType() != juce::Justification (juce::Justification::centred))
    {
        label.setJustificationType (juce::Justification::centred);
        label.repaint();
    }
    label.setInterceptsMouseClicks (false, false);
    applyNamedFont (label, namedFontControl);
    bindThemedColour (label, juce::Label::textColourId, [] { return palette.textMuted; });
    label.getProperties().set (styleKeys::panelLabel, true);
    parent.addAndMakeVisible (label);
}

GridStepper::GridStepper (juce::AudioProcessorValueTreeState& state, const juce::String& gridParamId,
                          const juce::String& secondParamId, juce::String captionText)
    : envelopeLayout (gridParamId == "env-grid")
{
    // An unknown id gives null and no attachment; that field then reads as choice 0 and ignores
    // steps.
    gridParameter = state.getParameter (gridParamId);
    secondParameter = state.getParameter (secondParamId);
    // No initial update is requested, because paint reads the parameters itself.
    const auto repaintStepper = [this] (float) { repaint(); };
    if (gridParameter != nullptr)
        gridAttachment = std::make_unique<juce::ParameterAttachment> (*gridParameter, repaintStepper);
    if (secondParameter != nullptr)
        secondAttachment = std::make_unique<juce::ParameterAttachment> (*secondParameter, repaintStepper);

    setUpCaption (*this, caption, std::move (captionText));
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

GridStepper::~GridStepper() = default;

juce::RangedAudioParameter* GridStepper::parameterOf (int part) const noexcept
{
    return part == 0 ? gridParameter : part == 1 ? secondParameter : nullptr;
}

juce::ParameterAttachment* GridStepper::attachmentOf (int part) const noexcept
{
    return part == 0 ? gridAttachment.get() : part == 1 ? secondAttachment.get() : nullptr;
}

juce::Rectangle<int> GridStepper::partBounds (int part) const
{
    const int w = getWidth(), h = getHeight();
    // Without a caption row the fields split the whole height, and an odd pixel goes to the lower
    // one: 41 gives 20 and 21.
    if (styleFlag (*this, styleKeys::flushSides))
        return part == 0 ? juce::Rectangle<int> (0, 0, w, h / 2) : juce::Rectangle<int> (0, h / 2, w, h - h / 2);

    const int innerWidth = std::max (w - 8, 0);
    const int innerHeight = std::max (h - 8, 0);
    const int captionHeight = std::min (innerHeight, 12);
    const int fieldHeight = std::min ((innerHeight - captionHeight) / 2, 22);
    // Centres the two fields in the space under the caption. At height 80 the inner height is 72,
    // the caption takes 12 and each field is capped at 22, so top = 4 + 12 + (72 - 12 - 44) / 2 =
    // 24 and the lower field starts at 46.
    const int top = 4 + captionHeight + (innerHeight - captionHeight - 2 * fieldHeight) / 2;
    return { 4, part == 0 ? top : top + fieldHeight, innerWidth, fieldHeight };
}

int GridStepper::partAt (juce::Point<int> position) const
{
    for (int i = 0; i < 2; ++i)
    {
        const auto f = partBounds (i);
        // Each field also catches 2 pixels above and below itself. Where the two overlap the upper
        // one wins, as it is tested first: with the border at 46, y = 47 still counts as upper.
        if (position.x >= f.getX() && position.x < f.getRight() && position.y >= f.getY() - 2
            && position.y < f.getBottom() + 2)
            return i;
    }
    return -1;
}

int GridStepper::choiceCount (int part) const
{
    if (envelopeLayout)
        return part == 0 ? envelopeXChoices : envelopeYChoices;
    if (part == 0 && gridParameter != nullptr && isLfoGridParameter (*gridParameter))
        return lfoGridChoices;
    return gridChoices;
}

int GridStepper::choiceIndex (int part) const
{
    const auto* parameter = parameterOf (part);
    const int n = choiceCount (part);
    const float value = parameter != nullptr ? std::clamp (parameter->getValue(), 0.0f, 1.0f) : 0.0f;
    // With 10 choices 0.55 gives floor (5.5) = 5; a value of 1 would give 10, one past the last
    // label, hence the cap.
    return std::min ((int) std::floor ((float) n * value), n - 1);
}

juce::String GridStepper::valueText (int part) const
{
    if (!envelopeLayout)
        return juce::String (gridDivisions (parameterOf (part)));

    const int index = choiceIndex (part);
    if (part == 1)
        return envelopeLevelLabels[index];
    // Asked anew on each call, so a change of mode shows at the next repaint; the level labels do
    // not depend on it.
    const bool beats = useBeatLabels && useBeatLabels();
    return beats ? envelopeBeatLabels[index] : envelopeTimeLabels[index];
}

void GridStepper::stepPart (int part, int delta)
{
    auto* attachment = attachmentOf (part);
    if (parameterOf (part) == nullptr || attachment == nullptr)
        return;

    const int n = choiceCount (part);
    // The second n and modulo keep the result in 0..n-1 even for a delta below -n: from 0 of 10, a
    // delta of -12 gives -2, then 8.
    const int next = ((n + choiceIndex (part) + delta) % n + n) % n;
    // Writes the middle of the choice's band, so a small rounding error can't tip it into a
    // neighbour: choice 9 of 10 becomes 0.95 and reads back as 9. The attachment takes plain
    // values, not normalised ones, hence the conversion.
    attachment->setValueAsCompleteGesture (
        parameterOf (part)->convertFrom0to1 (((float) next + 0.5f) / (float) n));
}

void GridStepper::resized()
{
    // The same 4 pixel inset and 12 pixel limit as in partBounds; change both together, or the
    // fields would overlap the caption or leave a gap.
    caption.setBounds (4, 4, std::max (getWidth() - 8, 0), std::min (std::max (getHeight() - 8, 0), 12));
}

void GridStepper::mouseMove (const juce::MouseEvent& e)
{
    const int part = partAt (e.getPosition());
    if (part != hoverPart)
    {
        hoverPart = part;
        repaint();
    }
}

void GridStepper::mouseExit (const juce::MouseEvent&)
{
    if (hoverPart != -1)
    {
        hoverPart = -1;
        repaint();
    }
}

void GridStepper::mouseDown (const juce::MouseEvent& e)
{
    const int part = partAt (e.getPosition());
    if (part < 0)
        return;

    // Later drag events go to this field even when the pointer leaves it.
    dragPart = part;
    dragSteps = 0;

    const auto f = partBounds (part);
    const int arrowZone = std::min (f.getWidth(), 11);
    // In the rightmost 11 pixels the half decides the direction, whichever button is down;
    // elsewhere a left click steps up and a right click down.
    if (e.x >= f.getRight() - arrowZone)
        stepPart (part, e.y < f.getY() + f.getHeight() / 2 ? 1 : -1);
    else
        stepPart (part, e.mods.isRightButtonDown() ? -1 : 1);
}

void GridStepper::mouseDrag (const juce::MouseEvent& e)
{
    if (dragPart < 0)
        return;

    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // One step per 10 pixels, upwards raising the choice. The division truncates towards zero, so
    // 25 pixels up gives dy = -25 and a target of 2, and movement under 10 pixels either way gives
    // 0.
    const int target = -(dy / 10);
    // dragSteps counts the steps this drag has made, without the one from the press, so only the
    // difference is sent and dragging back undoes them.
    while (dragSteps < target)
    {
        stepPart (dragPart, 1);
        ++dragSteps;
    }
    while (dragSteps > target)
    {
        stepPart (dragPart, -1);
        --dragSteps;
    }
}

void GridStepper::mouseUp (const juce::MouseEvent&)
{
    // A press outside both fields leaves this at -1, so the drag that follows is ignored.
    dragPart = -1;
}

void GridStepper::paint (juce::Graphics& g)
{
    const bool flush = styleFlag (*this, styleKeys::flushSides);
    // Flush steppers have no caption row, so their caption would sit on the upper field.
    if (caption.isVisible() == flush)
        caption.setVisible (!flush);

    const auto upper = partBounds (0), lower = partBounds (1);
    const auto both = upper.getUnion (lower).toFloat();
    const juce::Rectangle<float> frameArea (both.getX() + 0.5f, both.getY() + 0.5f,
                                            std::max (both.getWidth() - 1.0f, 0.0f),
                                            std::max (both.getHeight() - 1.0f, 0.0f));
    // Painted before the texts, which lie on top of it and take their colour from its ink.
    const auto frame = paintFieldFrame (g, this, frameArea, false);

    if (!flush && frameArea.getWidth() > 4.0f)
    {
        g.setColour (withAlpha255 (palette.cardEdge, 153));
        g.fillRect (juce::Rectangle<float> (frameArea.getX() + 2.0f, (float) lower.getY(),
                                            frameArea.getWidth() - 4.0f, 1.0f));
    }

    for (int part = 0; part < 2; ++part)
    {
        const auto f = part == 0 ? upper : lower;
        const int innerWidth = std::max (f.getWidth() - 10, 0);
        const int x0 = f.getX() + 5;
        // The arrows claim their width first, then the letter, and the value gets the rest, so no
        // width goes negative. A field 92 wide leaves 82 inside: 11, 9 and 62; one 25 wide leaves
        // 15: 11, 4 and 0.
        const int arrowWidth = std::min (innerWidth, 11);
        const int letterWidth = std::min (innerWidth - arrowWidth, 9);
        const int valueWidth = innerWidth - arrowWidth - letterWidth;

        g.setFont (fontFor (9.0f, false, 0.0f, 1));
        drawTextPicture (g, part == 0 ? "X" : "Y",
                         juce::Rectangle<int> (x0, f.getY(), letterWidth, f.getHeight()),
                         juce::Justification::centredLeft, false, withAlpha255 (palette.textMuted, 217));

        g.setFont (namedFont (namedFontTitle));
        drawFittedTextPicture (g, valueText (part).toUpperCase(),
                               juce::Rectangle<int> (x0 + letterWidth, f.getY(), valueWidth, f.getHeight()),
                               juce::Justification::centred, 1, 0.7f, frame.ink);

        const juce::Rectangle<float> arrows ((float) (x0 + innerWidth - arrowWidth), (float) f.getY(),
                                             (float) arrowWidth, (float) f.getHeight());
        g.setColour (withAlpha255 (palette.textMuted, part == hoverPart ? 242 : 115));
        // Each arrow is centred in its half of the field, matching the halves that mouseDown
        // tests.
        g.fillPath (arrowPath (arrows.withHeight (arrows.getHeight() * 0.5f), true));
        g.fillPath (arrowPath (arrows.withTrimmedTop (arrows.getHeight() * 0.5f), false));
    }
}
} // namespace vantorel
