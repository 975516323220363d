/*
 * Lays out one row per sound source, with a caption, a level meter, three toggles and eight value
 * columns, and paints the parts that are not items. Values and toggles work on parameter bindings,
 * while the DRY column is computed from the three filter routes. refreshFromModel keeps that
 * column current and smooths the meter levels, which paintItems then draws into the rectangles
 * saved by layoutItems.
 */
#include "ui/routing/MixSourcesPage.h"

#include "processor/VantorelProcessor.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
MixSourcesPage::MixSourcesPage (VantorelProcessor& p) : MixPageBase (p) {}

void MixSourcesPage::layoutItems (juce::Rectangle<float> area)
{
    using namespace routingColours;
    pageArea = area;
    const float m = area.getX() + 8.0f, cw = std::max (area.getWidth() - 16.0f, 0.0f);
    const float a = std::max (area.getHeight() - 12.0f, 0.0f);
    const float hh = std::min (a, 14.0f);
    const float headerTop = area.getY() + 6.0f, firstRow = headerTop + hh;
    layoutColumns ({ m, headerTop, cw, hh }, 8);

    // A page 166 px high leaves 154 inside the margins and 140 below the header, so each of the
    // seven rows gets 20. Rows never get closer than 17 px, which leaves room for the 14 px
    // controls.
    const float p = std::max ((a - hh) / 7.0f, 17.0f);
    for (int s = 0; s < numSources; ++s)
    {
        const juce::String id (sources()[(size_t) s].id);
        const float top = firstRow + (float) s * p;
        captionAreas[(size_t) s] = { m, top, 48.0f, p };
        meterAreas[(size_t) s] = { m + 50.0f, top + 3.0f, 4.0f, std::max (p - 6.0f, 0.0f) };
        const float ty = top + (p - 14.0f) / 2.0f;
        // The three buttons are 12 px wide with 1 px between them and end 92.5 px into the row.
        // The value columns begin at 99, so widening anything on the left soon runs into column 0.
        addToggleItem ({ m + 54.5f, ty, 12.0f, 14.0f }, "M", &bindingFor (id + "-route-mute"), coral().getARGB());
        addToggleItem ({ m + 67.5f, ty, 12.0f, 14.0f }, "S", &bindingFor (id + "-route-solo"), defaultAccent.getARGB());
        addToggleItem ({ m + 80.5f, ty, 12.0f, 14.0f }, "I", &bindingFor (id + "-route-invert"), steel().getARGB());

        const auto colour = sourceColour (s).getARGB();
        // setItemValue decodes these ids with the same 16 per row and expects DRY in column 5, so
        // source 0 has 105 and source 6 has 201. Changing the row spacing or the column order
        // means changing it there and in refreshFromModel too.
        const int base = 100 + 16 * s;
        auto value = [&] (int column, ParamBinding* binding, int style, juce::uint32 c) {
            setValueInside (addValueItem (columnCell (column, top, p), binding, c, base + column, style));
        };
        value (0, channelBindings[(size_t) s], percent, colour);
        value (1, channelBindings[(size_t) (7 + s)], pan, steel().getARGB());
        for (int n = 0; n < 3; ++n)
            value (2 + n, routeBindings[(size_t) s][(size_t) n], percent, colour);
        // A computed value without a binding: it is set once here and kept up to date by
        // refreshFromModel.
        setValueInside (addModelValueItem (columnCell (5, top, p), sourceDry (s), cyan().getARGB(), base + 5, percent));
        value (6, channelBindings[(size_t) (14 + s)], percent, cyan().getARGB());
        value (7, channelBindings[(size_t) (21 + s)], percent, defaultAccent.getARGB());
    }
}

void MixSourcesPage::paintItems (juce::Graphics& g)
{
    using namespace routingColours;
    paintTitledPanel (g, pageArea, "SOURCES");
    const char* const captions[] = { "LEVEL", "PAN", "F 1", "F 2", "F 3", "DRY", "A", "B" };
    // Columns 0 to 4 get the neutral colour, DRY and A are cyan, and B takes the default accent,
    // like the values beneath them in those last three columns.
    for (int c = 0; c < 8; ++c)
        drawColumnCaption (g, c, captions[c], c < 5 ? secondaryText() : c < 7 ? cyan() : defaultAccent);

    const auto meterBack = well().interpolatedWith (raisedWell(), 0.24f);
    for (int s = 0; s < numSources; ++s)
    {
        const auto colour = sourceColour (s);
        drawCaption (g, captionAreas[(size_t) s], sources()[(size_t) s].caption, juce::Justification::centredLeft, colour);
        const auto meter = meterAreas[(size_t) s];
        if (meter.getWidth() <= 0.0f || meter.getHeight() <= 0.0f)
            continue;
        g.setColour (meterBack);
        g.fillRect (meter);
        const float level = meterLevels[(size_t) s];
        if (level > 0.001f)
        {
            // The bar grows upwards from the bottom edge. Levels above 1 are cut off here, as
            // meterLevels may hold more than full scale.
            const float h = meter.getHeight() * std::min (level, 1.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 217));
            g.fillRect (juce::Rectangle<float> (meter.getX(), meter.getBottom() - h, meter.getWidth(), h));
        }
    }
}

bool MixSourcesPage::refreshFromModel()
{
    bool changed = false;
    for (int s = 0; s < numSources; ++s)
    {
        // The call comes before the or so that it is made for each source, whatever earlier rows
        // reported.
        changed = storeItemValue (100 + 16 * s + 5, sourceDry (s)) || changed;
        const float old = meterLevels[(size_t) s];
        float level = processor.getSourceMeter (s);
        // Rises show at once, while a fall covers a quarter of the distance per refresh: from 0.8
        // to silence the meter goes 0.6, 0.45 and so on. The speed of the fall thus depends on how
        // often this is called.
        if (level <= old)
            level = old + (level - old) * 0.25f;
        // Steps of 0.001 or less are not stored and ask for no repaint, so a falling meter comes
        // to rest once it is within about 0.004 of its target.
        if (std::abs (level - old) > 0.001f)
        {
            meterLevels[(size_t) s] = level;
            changed = true;
        }
    }
    return changed;
}
} // namespace vantorel
