#include "ui/panel/Rack.h"

#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>

namespace vantorel
{
namespace
{
struct Placement
{
    Section* section;
    int column; // -1: full width
    int y, width, height;
};
} // namespace

Rack::Rack (juce::AudioProcessorValueTreeState& state, const RackSpec& spec, int columnCount, int sectionColumns)
    : viewport (juce::String()), columns (std::max (1, columnCount))
{
    sections.reserve (spec.sections.size());
    for (const auto& sectionSpec : spec.sections)
    {
        sections.push_back (std::make_unique<Section> (state, sectionSpec, sectionColumns));
        content.addAndMakeVisible (*sections.back());
    }

    content.onPaint = [this] (juce::Graphics& g) { paintBackground (g); };
    content.onPaintOverChildren = [this] (juce::Graphics& g) { paintDividers (g); };

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               applyTint (21, shade (palette.outline, 0.2f)));
    addAndMakeVisible (viewport);
}

Rack::~Rack() { viewport.setViewedComponent (nullptr, false); }

void Rack::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutColumns();
}

void Rack::layoutColumns()
{
    const auto W = std::max (gridColumnWidth, getWidth());
    const auto n = columns;
    const auto X = getX();

    columnWidth = gridColumnWidth * std::max (1, ((W - 2 * n + 2) / gridColumnWidth) / n);
    std::vector<int> h ((size_t) n, 0), w ((size_t) n, 0);

    std::vector<Section*> order;
    for (auto& s : sections)
        if (s->preferredColumn >= 0)
            order.push_back (s.get());
    for (auto& s : sections)
        if (s->preferredColumn < 0)
            order.push_back (s.get());

    std::vector<Placement> placements;
    for (auto* s : order)
    {
        if (s->fullWidth)
            continue;
        auto c = (int) (std::min_element (h.begin(), h.end()) - h.begin());
        if (s->preferredColumn >= 0)
            c = std::min (s->preferredColumn, n - 1);
        const auto height = s->preferredHeight();
        placements.push_back ({ s, c, h[(size_t) c], columnWidth, height });
        h[(size_t) c] += height;
        w[(size_t) c] = std::max (w[(size_t) c], columnWidth);
    }

    const auto g = X - 2;
    auto start = (g % gridGroupWidth) / gridColumnWidth + (g / gridGroupWidth) * 6;
    columnX.assign ((size_t) n, 0);
    for (int i = 0; i < n; ++i)
    {
        columnX[(size_t) i] = gridColumnX (start) + 2 - X;
        start += (w[(size_t) i] >= 1 ? w[(size_t) i] : columnWidth) / gridColumnWidth;
    }

    const auto extra = W - w[(size_t) n - 1] - columnX[(size_t) n - 1];
    if (extra > 0)
    {
        auto y = 0;
        for (auto& p : placements)
            if (p.column == n - 1)
            {
                p.width += extra;
                p.height = p.section->preferredHeight();
                p.y = y;
                y += p.height;
            }
        h[(size_t) n - 1] = y;
    }

    auto y = *std::max_element (h.begin(), h.end());
    for (auto* s : order)
        if (s->fullWidth)
        {
            const auto height = s->preferredHeight();
            placements.push_back ({ s, -1, y, W, height });
            y += height;
        }

    dividers.clear();
    columnBottoms.assign ((size_t) n, 0);
    for (const auto& p : placements)
    {
        const auto x = p.column >= 0 ? columnX[(size_t) p.column] : 0;
        p.section->setBounds (x, p.y, p.width, p.height);
        if (p.y > 0)
            dividers.push_back ({ x, p.y - 1, p.width, 1 });
        p.section->setGridX (X - 2 + x);
        if (p.column >= 0)
            columnBottoms[(size_t) p.column] = p.y + p.height;
    }

    auto contentHeight = std::max (y, *std::max_element (h.begin(), h.end()));
    if (styleFlag (*this, styleKeys::standingSurface) && contentHeight < getHeight())
        contentHeight = getHeight();
    content.setSize (W, contentHeight);
    content.repaint();
}

void Rack::paintBackground (juce::Graphics& g)
{
    const auto area = content.getLocalBounds().toFloat();
    if (sitsOnPanelSurface (content, false))
    {
        paintCardBackground (g, area);
        return;
    }
    g.setColour (panelFillColour());
    g.fillRect (area);
}

void Rack::paintDividers (juce::Graphics& g)
{
    if ((int) columnX.size() != columns)
        return;

    g.setColour (withAlphaFraction (palette.outline, juce::jlimit (0.0f, 1.0f, themeMetrics.dividerAlpha)));
    for (int i = 1; i < columns; ++i)
        g.fillRect (columnX[(size_t) i] - 1, 0, 1,
                    std::min (columnBottoms[(size_t) i], columnBottoms[(size_t) i - 1]));
    for (const auto& divider : dividers)
        g.fillRect (divider);
}
} // namespace vantorel
