/*
 * Shows a column of two-position switches, each bound to one parameter, with the off name on the
 * left and the on name on the right. The constructor fills parameters and attachments in step with
 * entries, so one row index serves all three. Painting and hit testing both take their geometry
 * from rowBounds. A click only sets the parameter; the attachment's callback then repaints, and
 * paint reads the new value and slides the thumb across.
 */
#include "ui/toolkit/SwitchStack.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/EasedLevels.h"
#include "ui/toolkit/FieldFrame.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <utility>

namespace vantorel
{
namespace
{
constexpr int rowGap = 3;
constexpr int maxRowHeight = 22;
constexpr int rowInset = 4;
constexpr int hitMargin = 2;
constexpr float thumbSeconds = 0.2f;
constexpr int thumbKeyBase = 10;
constexpr int thumbFillAlpha = 61;
constexpr int thumbEdgeAlpha = 191;
} // namespace

SwitchStack::SwitchStack (juce::AudioProcessorValueTreeState& state, std::vector<Entry> rows)
    : entries (std::move (rows))
{
    for (const auto& entry : entries)
    {
        auto* parameter = state.getParameter (entry.parameterId);
        parameters.push_back (parameter);

        // An unknown ID still gets a null in both lists, which keeps the indices aligned. Such a
        // row is painted as off and ignores clicks.
        if (parameter == nullptr)
            attachments.push_back (nullptr);
        else
            attachments.push_back (std::make_unique<juce::ParameterAttachment> (
                *parameter, [this] (float) { repaint(); }, nullptr));
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int SwitchStack::rowHeight() const
{
    // Counting at least one row avoids a division by zero when there are no entries.
    const int n = std::max ((int) entries.size(), 1);
    const int inner = std::max (getHeight() - 2 * rowInset, 0);
    // n rows have n - 1 gaps between them. Three rows in a height of 62 leave 54 inside the
    // insets, and (54 - 9 + 3) / 3 gives 16.
    const int h = (inner - rowGap * n + rowGap) / n;
    return h <= 0 ? 0 : std::min (h, maxRowHeight);
}

juce::Rectangle<int> SwitchStack::rowBounds (int index) const
{
    const int n = std::max ((int) entries.size(), 1);
    const int inner = std::max (getHeight() - 2 * rowInset, 0);
    const int h = rowHeight();
    const int block = n * (h + rowGap) - rowGap;
    // Centres the block once the row height is capped. At height 100 three rows of 22 make a block
    // of 72 in 92, so top is 14 and the rows start at 14, 39 and 64.
    const int top = (inner - block) / 2 + rowInset;
    return { rowInset, top + index * (h + rowGap), std::max (getWidth() - 2 * rowInset, 0), h };
}

std::pair<juce::Rectangle<int>, juce::Rectangle<int>> SwitchStack::labelBoxes (int index) const
{
    const auto row = rowBounds (index).toFloat();
    const juce::Rectangle<float> inner (row.getX() + 2.0f, row.getY() + 2.0f, std::max (row.getWidth() - 4.0f, 0.0f),
                                        std::max (row.getHeight() - 4.0f, 0.0f));
    // paint splits the same inset rectangle for the thumb, so the two must change together. In a
    // component 100 wide the halves run from 6 to 50 and from 50 to 94.
    const float half = inner.getWidth() / 2.0f;
    return { inner.withWidth (half).toNearestInt(), inner.withTrimmedLeft (half).toNearestInt() };
}

int SwitchStack::rowAt (juce::Point<int> position) const
{
    const int w = getWidth();
    const bool insideX = w < 9 ? position.x > 4 : (position.x > 3 && position.x < std::max (w - 4, 4));
    if (!insideX)
        return -1;

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto row = rowBounds (i);
        // The margins of neighbouring rows overlap by one pixel, as two of 2 exceed the gap of 3.
        // With rows at 4 and 23, each 16 high, y 21 fits both and the upper row wins.
        if (position.y >= row.getY() - hitMargin && position.y < row.getBottom() + hitMargin)
            return i;
    }
    return -1;
}

void SwitchStack::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row < 0 || attachments[(size_t) row] == nullptr)
        return;

    // getValue is normalised, while setValueAsCompleteGesture takes a value in the parameter's own
    // range. The two agree for a range of 0 to 1, which this toggle relies on.
    const bool on = parameters[(size_t) row]->getValue() > 0.5f;
    attachments[(size_t) row]->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    // Runs after the parameter was set and passes the new state. Changes that come from elsewhere
    // do not reach this callback.
    if (onSwitched)
        onSwitched (entries[(size_t) row].parameterId, !on);
}

void SwitchStack::paint (juce::Graphics& g)
{
    const auto accent = accentFor (this);
    const auto currentInk = legibleOn (accent, cardFillColour());
    const auto font = namedFont (namedFontChip);
    const float corner = std::max (themeMetrics.controlCorner - 1.0f, 1.5f);

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto row = rowBounds (i).toFloat();
        paintFieldFrame (g, this,
                         { row.getX() + 0.5f, row.getY() + 0.5f, std::max (row.getWidth() - 1.0f, 0.0f),
                           std::max (row.getHeight() - 1.0f, 0.0f) },
                         false);

        const juce::Rectangle<float> inner (row.getX() + 2.0f, row.getY() + 2.0f,
                                            std::max (row.getWidth() - 4.0f, 0.0f),
                                            std::max (row.getHeight() - 4.0f, 0.0f));
        const float half = inner.getWidth() / 2.0f;
        const bool on = parameters[(size_t) i] != nullptr && parameters[(size_t) i]->getValue() > 0.5f;
        // Each row has its own key from 10 upwards, so the thumbs move independently.
        const float t = ease::level (*this, on ? 1.0 : 0.0, thumbSeconds, thumbKeyBase + i);

        // At t 0 the thumb covers the off name and at 1 the on name. The label colours below
        // follow the parameter at once, without waiting for the thumb.
        const juce::Rectangle<float> thumb (inner.getX() + half * t, inner.getY(), half, inner.getHeight());
        g.setColour (withAlpha255 (accent, thumbFillAlpha));
        g.fillRoundedRectangle (thumb, corner);
        g.setColour (withAlpha255 (accent, thumbEdgeAlpha));
        g.drawRoundedRectangle (thumb.getX() + 0.5f, thumb.getY() + 0.5f, std::max (half - 1.0f, 0.0f),
                                std::max (inner.getHeight() - 1.0f, 0.0f), corner, 1.0f);

        // Names wider than their half are squeezed rather than cut.
        const auto [leftHalf, rightHalf] = labelBoxes (i);
        g.setFont (font);
        drawFittedTextPicture (g, upperCased (entries[(size_t)i].offName), leftHalf,
                               juce::Justification::centred, 1, minimumLabelScale,
                               on ? palette.textMuted : currentInk);
        drawFittedTextPicture (g, upperCased (entries[(size_t)i].onName), rightHalf,
                               juce::Justification::centred, 1, minimumLabelScale,
                               on ? currentInk : palette.textMuted);
    }
}
} // namespace vantorel
