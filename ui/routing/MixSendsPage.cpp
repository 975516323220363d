/*
 * Splits the page into a grid of three filter rows above two effect lanes of two lines each.
 * Layout registers toggles and values against bindings the base class has already looked up, and
 * stores the rectangles of the plain captions, which painting reads later. The filters' DRY cells
 * show a computed number instead of a parameter, so refreshFromModel pushes it into the items
 * again, using the same ids that layout gave them.
 */
#include "ui/routing/MixSendsPage.h"

#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
MixSendsPage::MixSendsPage (VantorelProcessor& p) : MixPageBase (p) {}

void MixSendsPage::layoutItems (juce::Rectangle<float> area)
{
    using namespace routingColours;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // 77 px is the least that holds the grid: 12 of margin, a 14 px header and three rows of 17.
    // Above 154 px of page height the filters get half, rounded down, and on a very short page
    // they take all of it.
    const float b = std::min (h, std::floor (std::max (77.0f, h * 0.5f)));
    filtersArea = { x, y, w, b };
    // The gap shrinks to nothing when the filters have used up the height, so the lanes' section
    // ends up empty, not negative.
    const float gap = std::min (h - b, 1.0f);
    busesArea = { x, y + b + gap, w, std::max (0.0f, h - b - gap) };

    // Filters.
    {
        const float d = x + 8.0f, e = std::max (w - 16.0f, 0.0f), f = std::max (b - 12.0f, 0.0f);
        const float hh = std::min (f, 14.0f), headerTop = y + 6.0f, firstRow = headerTop + hh;
        layoutColumns ({ d, headerTop, e, hh }, 7);
        // A section of 100 px leaves 88 inside the margins and 74 below the header, about 24.7 per
        // row. The pitch does not go below 17, so the 14 px controls of neighbouring rows never
        // overlap.
        const float p = std::max ((f - hh) / 3.0f, 17.0f);
        for (int n = 1; n <= 3; ++n)
        {
            const float top = firstRow + (float) (n - 1) * p;
            const float ry = top + (p - 14.0f) / 2.0f;
            const auto filter = "filter" + juce::String (n);
            // This numbering is shared with setItemValue in the base class, which recognises
            // column 4 of a row as its DRY item: 404, 420 and 436.
            const int base = 400 + 16 * (n - 1);
            filterChips[(size_t) (n - 1)] = { d, ry, 24.0f, 14.0f };
            // The chip and this switch take up the first 50 px of the row, inside the 99 px that
            // the grid leaves free before column 0.
            addToggleItem ({ d + 24.0f, ry, 26.0f, 14.0f }, "ON", channelBindings[(size_t) (37 + n - 1)], cyan().getARGB());
            auto value = [&] (int column, ParamBinding* binding, int style, juce::uint32 colour) {
                setValueInside (addValueItem (columnCell (column, top, p), binding, colour, base + column, style));
            };
            value (0, channelBindings[(size_t) (28 + n - 1)], percent, accent().getARGB());
            value (1, channelBindings[(size_t) (31 + n - 1)], pan, steel().getARGB());
            // Column 2 holds a toggle, so it bypasses the value helper and its id, base + 2, stays
            // unused.
            addToggleItem ({ columnLeft[2], ry, 30.0f, 14.0f }, "POL", &bindingFor (filter + "-out-invert"),
                           steel().getARGB());
            value (3, channelBindings[(size_t) (34 + n - 1)], percent, coral().getARGB());
            // DRY has no binding to follow. The item starts with the value computed now and
            // depends on refreshFromModel for later changes.
            setValueInside (addModelValueItem (columnCell (4, top, p), filterDry (n), cyan().getARGB(), base + 4, percent));
            value (5, channelBindings[(size_t) (43 + n - 1)], percent, cyan().getARGB());
            value (6, channelBindings[(size_t) (46 + n - 1)], percent, defaultAccent.getARGB());
        }
    }

    // Buses.
    {
        const auto& s = busesArea;
        const float v = std::max (s.getHeight() - 12.0f, 0.0f), hh = std::min (v, 14.0f);
        const float firstBlock = s.getY() + 6.0f + hh;
        // The lanes share what remains below the title strip, and each lane's share is halved into
        // two lines. A 99 px section gives 87 inside, 73 below the strip, 36.5 per lane and 18.25
        // per line; the controls then get their full 14 px and are centred in the line.
        const float q = (v - hh) * 0.5f;
        const float B = std::max (q, 0.0f) / 2.0f;
        const float D = std::max (0.0f, std::min (B - 2.0f, 14.0f));
        const float c = s.getX() + 8.0f, u = std::max (s.getWidth() - 16.0f, 0.0f);
        for (int lane = 0; lane < 2; ++lane)
        {
            const juce::String id (lane == 0 ? "fx-lane-a" : "fx-lane-b");
            const float top = firstBlock + (float) lane * q;
            const float y1 = top + (B - D) / 2.0f, y2 = top + B + (B - D) / 2.0f;

            // Widths are handed out from left to right, each piece limited to what the earlier
            // ones left over, so none turns negative on a narrow page. With 300 px the chip, mute
            // button, gap and label take 18, 22, 6 and 36, and the value gets the remaining 218.
            const float E = std::min (u, 18.0f), F = std::min (u - E, 22.0f), H = std::min (u - E - F, 6.0f),
                        I = std::min (u - E - F - H, 36.0f);
            busChips[(size_t) lane] = { c, y1, E, D };
            addToggleItem ({ c + E, y1, F, D }, "M", &bindingFor (id + "-mute"), coral().getARGB());
            busLabels[(size_t) lane][0] = { c + E + F + H, y1, I, D };
            const auto levelColour = lane == 0 ? cyan() : defaultAccent;
            // Lane ids run 520 to 522 and 524 to 526, outside the range setItemValue handles,
            // since these items edit real parameters.
            setValueInside (addValueItem ({ c + E + F + H + I, y1, u - E - F - H - I, D },
                                          channelBindings[(size_t) (49 + lane)], levelColour.getARGB(), 520 + 4 * lane,
                                          percent));

            // The second line is indented by the chip's 18 px and halved between pan and width
            // around a 6 px gap. From 300 px, 282 remain and pan gets 138: 28 for its label and
            // 110 for the value. Width gets a 36 px label and 102 for the value.
            const float K = std::max (u - 18.0f, 0.0f), x2 = c + 18.0f;
            const float L = std::max (0.0f, std::min (K, std::floor ((K - 6.0f) * 0.5f)));
            const float panLabel = std::min (L, 28.0f);
            busLabels[(size_t) lane][1] = { x2, y2, panLabel, D };
            setValueInside (addValueItem ({ x2 + panLabel, y2, L - panLabel, D }, channelBindings[(size_t) (51 + lane)],
                                          steel().getARGB(), 521 + 4 * lane, pan));
            const float g2 = std::min (K - L, 6.0f);
            const float widthLabel = std::max (0.0f, std::min (K - L - g2, 36.0f));
            busLabels[(size_t) lane][2] = { x2 + L + g2, y2, widthLabel, D };
            setValueInside (addValueItem ({ x2 + L + g2 + widthLabel, y2, std::max (0.0f, K - L - g2 - widthLabel), D },
                                          channelBindings[(size_t) (53 + lane)], steel().getARGB(), 522 + 4 * lane,
                                          percent));
        }
    }
}

void MixSendsPage::paintItems (juce::Graphics& g)
{
    using namespace routingColours;
    paintTitledPanel (g, filtersArea, "FILTERS");
    paintTitledPanel (g, busesArea, "BUSES");
    drawDividerAbove (g, busesArea);

    // Captions and colours are matched to the grid by position, so both lists must follow the
    // column numbers used in layoutItems.
    const char* const captions[] = { "LEVEL", "PAN", "POL", "FEEDBACK", "DRY", "A", "B" };
    const juce::Colour colours[] = { secondaryText(), secondaryText(), dimText().withAlpha ((juce::uint8) 178),
                                     coral().withAlpha ((juce::uint8) 178), cyan(), cyan(), defaultAccent };
    for (int c = 0; c < 7; ++c)
        drawColumnCaption (g, c, captions[c], colours[c]);
    for (int n = 0; n < 3; ++n)
        drawCaption (g, filterChips[(size_t) n], "F " + juce::String (n + 1), juce::Justification::centredLeft, accent());
    for (int lane = 0; lane < 2; ++lane)
    {
        drawCaption (g, busChips[(size_t) lane], lane == 0 ? "A" : "B", juce::Justification::centredLeft,
                     lane == 0 ? cyan() : defaultAccent);
        // Same order as the second index of busLabels: level on the first line, then pan and width
        // on the second.
        const char* const labels[] = { "LEVEL", "PAN", "WIDTH" };
        for (int k = 0; k < 3; ++k)
            drawCaption (g, busLabels[(size_t) lane][(size_t) k], labels[k], juce::Justification::centredLeft, dimText());
    }
}

bool MixSendsPage::refreshFromModel()
{
    bool changed = false;
    // The store call stands left of the or, so it runs for each filter even after one has already
    // reported a change. Swapping the operands would leave later filters stale.
    for (int n = 1; n <= 3; ++n)
        changed = storeItemValue (400 + 16 * (n - 1) + 4, filterDry (n)) || changed;
    return changed;
}
} // namespace vantorel
