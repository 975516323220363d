/*
 * Resolves the parameter bindings for the sources, filters and effect lanes once, in the
 * constructor, and keeps pointers to them in two tables addressed by fixed index. Derived pages
 * pick bindings from those tables by number while laying out their items. The two DRY figures have
 * no parameter, so they are computed from the bindings on demand, and setItemValue turns an edit
 * of one back into parameter changes. The column grid is shared state too: layoutColumns has to
 * run before columnCell or drawColumnCaption, which read what it stored.
 */
#include "ui/routing/MixPageBase.h"

#include "engine/modulation/Graph.h"
#include "ui/routing/RoutingColours.h"

namespace vantorel
{
// The order matters beyond display: a position here is the source index used for the binding
// tables, item ids, colours and meters. sourceColour relies on sources and noises alternating,
// with the last entry at index 6.
const std::array<MixPageBase::MixSource, MixPageBase::numSources>& MixPageBase::sources()
{
    static const std::array<MixSource, numSources> table { { { "osc1", "OSC 1" },
                                                             { "noise", "NOISE 1" },
                                                             { "osc2", "OSC 2" },
                                                             { "noise2", "NOISE 2" },
                                                             { "osc3", "OSC 3" },
                                                             { "noise3", "NOISE 3" },
                                                             { "sub", "SUB" } } };
    return table;
}

MixPageBase::MixPageBase (VantorelProcessor& p) : RoutingPage (p)
{
    // Each group holds seven entries, one per source: 0 to 6 trim, 7 to 13 pan, 14 to 20 send A,
    // 21 to 27 send B. The pages repeat these offsets as plain numbers, so moving a group means
    // changing them there as well.
    for (int s = 0; s < numSources; ++s)
    {
        const juce::String id (sources()[(size_t) s].id);
        for (int n = 0; n < 3; ++n)
            routeBindings[(size_t) s][(size_t) n] = &bindingFor ("route-" + id + "-f" + juce::String (n + 1));
        channelBindings[(size_t) s] = &bindingFor (id + "-route-trim");
        channelBindings[(size_t) (7 + s)] = &bindingFor (id + "-route-pan");
        channelBindings[(size_t) (14 + s)] = &bindingFor (id + "-fx-send-a");
        channelBindings[(size_t) (21 + s)] = &bindingFor (id + "-fx-send-b");
    }
    // Filter groups hold three entries each and fill 28 to 48; their order in the table differs
    // from the order of these lines. The enable binding gets its name from Graph and counts up
    // from moduleFilter1, so the three filter modules must stay consecutive.
    for (int n = 0; n < 3; ++n)
    {
        const auto filter = "filter" + juce::String (n + 1);
        channelBindings[(size_t) (37 + n)] = &bindingFor (Graph::moduleEnableParam (moduleFilter1 + n));
        channelBindings[(size_t) (28 + n)] = &bindingFor (filter + "-out");
        channelBindings[(size_t) (31 + n)] = &bindingFor (filter + "-out-pan");
        channelBindings[(size_t) (34 + n)] = &bindingFor (filter + "-feedback");
        channelBindings[(size_t) (40 + n)] = &bindingFor (filter + "-mix");
        channelBindings[(size_t) (43 + n)] = &bindingFor (filter + "-fx-send-a");
        channelBindings[(size_t) (46 + n)] = &bindingFor (filter + "-fx-send-b");
    }
    // Lanes use pairs from 49 to 54, which fills the 55 slots exactly.
    for (int lane = 0; lane < 2; ++lane)
    {
        const juce::String id (lane == 0 ? "fx-lane-a" : "fx-lane-b");
        channelBindings[(size_t) (49 + lane)] = &bindingFor (id);
        channelBindings[(size_t) (51 + lane)] = &bindingFor (id + "-pan");
        channelBindings[(size_t) (53 + lane)] = &bindingFor (id + "-width");
    }
}

float MixPageBase::valueOf (const ParamBinding* binding)
{
    return binding != nullptr ? binding->normalisedValue() : 0.0f;
}

// Routes of 0.3, 0.2 and 0 leave 0.5 dry. The sum is clamped, so routes adding up to more than 1
// give 0 rather than a negative share.
float MixPageBase::sourceDry (int source) const
{
    if (source < 0 || source >= numSources)
        return 0.0f;
    float sum = 0.0f;
    for (const auto* binding : routeBindings[(size_t) source])
        sum += valueOf (binding);
    return 1.0f - juce::jlimit (0.0f, 1.0f, sum);
}

float MixPageBase::filterDry (int filter) const
{
    if (filter < 1 || filter > 3)
        return 0.0f;
    // Filters count from 1 here but table slots from 0, hence the minus one: filter 3 reads slot
    // 42.
    return 1.0f - juce::jlimit (0.0f, 1.0f, valueOf (channelBindings[(size_t) (40 + filter - 1)]));
}

juce::Colour MixPageBase::sourceColour (int source)
{
    if (source == 6)
        return routingColours::secondCyan();
    if (source % 2 == 0)
        return routingColours::accent();
    const auto steel = routingColours::steel();
    // The cast drops the fraction, so a channel of 200 becomes 148. Alpha is passed on unscaled.
    auto scaled = [] (juce::uint8 c) { return (juce::uint8) ((float) c * (20.0f / 27.0f)); };
    return juce::Colour (scaled (steel.getRed()), scaled (steel.getGreen()), scaled (steel.getBlue()), steel.getAlpha());
}

// Handles edits of the two DRY items and returns false for other ids. Source rows start at 100 and
// filter rows at 400, each row spanning 16 ids with the column as remainder: 133 is source 2,
// column 1, and is refused, while 137 is its column 5 and accepted.
bool MixPageBase::setItemValue (int id, float value)
{
    if (id < 100 || id >= 500)
        return false;
    if (id < 400)
    {
        const int s = (id - 100) / 16, column = (id - 100) % 16;
        if (s >= numSources || column != 5)
            return false;
        // A dry share is set by scaling the three routes so that they add up to the remainder,
        // which keeps their proportions. With routes 0.6, 0.2 and 0 and a new dry value of 0.4,
        // the target is 0.6 and they become 0.45, 0.15 and 0. The sum has to be taken before the
        // first write, as the routes change inside the loop.
        const float target = juce::jlimit (0.0f, 1.0f, 1.0f - value);
        float sum = 0.0f;
        for (const auto* binding : routeBindings[(size_t) s])
            sum += valueOf (binding);
        // When the routes are practically zero there are no proportions to keep and the division
        // would blow up, so the target is split evenly. Setting dry to 1 therefore loses the
        // earlier balance between the filters.
        for (auto* binding : routeBindings[(size_t) s])
            if (binding != nullptr && binding->parameter != nullptr)
                binding->setNormalisedValue (sum > 0.0001f
                                                 ? juce::jlimit (0.0f, 1.0f, valueOf (binding) * target / sum)
                                                 : target / 3.0f);
        return true;
    }
    const int n = (id - 400) / 16, column = (id - 400) % 16;
    if (n >= 3 || column != 4)
        return false;
    if (auto* mix = channelBindings[(size_t) (40 + n)])
        mix->setNormalisedValue (1.0f - juce::jlimit (0.0f, 1.0f, value));
    return true;
}

void MixPageBase::layoutColumns (juce::Rectangle<float> header, int count)
{
    headerRow = header;
    // The limit keeps the division below away from zero and the loop within the eight slots of
    // columnLeft.
    columnCount = juce::jlimit (1, 8, count);
    const float first = header.getX() + 99.0f;
    columnWidth = (header.getRight() - first) / (float) columnCount;
    for (int i = 0; i < 8; ++i)
        columnLeft[(size_t) i] = i < columnCount ? first + (float) i * columnWidth : 0.0f;
}

juce::Rectangle<float> MixPageBase::columnCell (int column, float rowTop, float rowHeight) const
{
    // The cell is 14 px high, centred in the row, and gives up 6 px on the right as spacing. A
    // header narrower than 99 px makes columnWidth negative, which the clamp turns into an empty
    // cell.
    return { columnLeft[(size_t) column], rowTop + rowHeight / 2.0f - 7.0f, std::max (0.0f, columnWidth - 6.0f), 14.0f };
}

void MixPageBase::drawColumnCaption (juce::Graphics& g, int column, const juce::String& caption, juce::Colour colour)
{
    drawCaption (g, { columnLeft[(size_t) column], headerRow.getY(), std::max (0.0f, columnWidth - 6.0f), headerRow.getHeight() },
                 caption, juce::Justification::centredLeft, colour);
}
} // namespace vantorel
