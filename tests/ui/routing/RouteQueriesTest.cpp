/*
 * Checks the lookups that tell a control which routes reach its parameter, in what order, and
 * which source is in play. A RoutingContext holds the hover, preview and page state of one editor,
 * while the armed source and the routes live in the processor. The tests change either side and
 * then ask again, since each query returns a fresh list. Two processors side by side show that one
 * editor's state does not leak into the other.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"

namespace vantorel
{
namespace
{
using test::RoutingTest;

// Keeps the order of the routes, so one comparison checks both the selection and the sorting.
std::vector<juce::String> sourcesOf (const std::vector<ParameterRoute>& routes)
{
    std::vector<juce::String> ids;
    for (const auto& r : routes)
        ids.push_back (r.source);
    return ids;
}

TEST_F (RoutingTest, DestinationsOfParametersFollowTheRenamedEntries)
{
    // A parameter may share its id with its destination or map to another one, as cutoff does to
    // filter1-cutoff. The mapping goes one way, and an id with no entry gives an empty string.
    EXPECT_EQ (destinationIdFor ("osc1-level"), "osc1-level");
    EXPECT_EQ (destinationIdFor ("cutoff"), "filter1-cutoff");
    EXPECT_EQ (destinationIdFor ("pitch-bend-range"), "bend-range");
    EXPECT_EQ (destinationIdFor ("osc1-morph-amount"), "osc1-morph");
    // The destinations themselves do not stand for a parameter of their own name.
    EXPECT_EQ (destinationIdFor ("filter1-cutoff"), "");
    EXPECT_EQ (destinationIdFor ("pitch"), "");
    EXPECT_EQ (destinationIdFor ("no-such-parameter"), "");
    EXPECT_EQ (destinationIdFor (""), "");
}

TEST_F (RoutingTest, RoutesSortByDepthWithTheSourceInPlayLast)
{
    RoutingContext context (*processor);
    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    processor->setRouteAmount ("lfo2", "osc1-level", -0.6f);
    processor->setRouteAmount ("macro1", "osc1-level", 0.9f);
    processor->setRouteAmount ("modwheel", "osc1-level", -0.3f); // ties lfo1: matrix order
    processor->setRouteShape ("lfo2", "osc1-level", { 0.2f, 0.7f, 0.5f, -1 });
    processor->setRouteAmount ("velocity", "osc1-level", 0.000001f); // kept by the matrix, not listed here

    auto routes = routesForParameter (processor.get(), "osc1-level");
    // Depth ignores the sign: 0.9, 0.6, then the two at 0.3 in matrix order. The velocity route is
    // too shallow to be listed.
    EXPECT_EQ (sourcesOf (routes), (std::vector<juce::String> { "macro1", "lfo2", "lfo1", "modwheel" }));
    // Index 1 is lfo2. Its amount keeps the sign even though the sorting ignored it.
    EXPECT_FLOAT_EQ (routes[1].minimum, 0.2f);
    EXPECT_FLOAT_EQ (routes[1].maximum, 0.7f);
    EXPECT_FLOAT_EQ (routes[1].amount, -0.6f);
    for (const auto& r : routes)
        EXPECT_FALSE (r.isActiveSource || r.isPreviewed);

    // The armed source goes last even with the largest depth.
    processor->armedModSource = modSourceIndex ("macro1");
    routes = routesForParameter (processor.get(), "osc1-level");
    EXPECT_EQ (sourcesOf (routes), (std::vector<juce::String> { "lfo2", "lfo1", "modwheel", "macro1" }));
    EXPECT_TRUE (routes.back().isActiveSource);
    EXPECT_FALSE (routes.back().isPreviewed);

    // A hovered chip wins over the armed source.
    context.setHoveredSourceId ("lfo1");
    EXPECT_EQ (activeSourceId (processor.get()), "lfo1");
    // lfo1 moves to the end although macro1 is still armed.
    EXPECT_EQ (routesForParameter (processor.get(), "osc1-level").back().source, "lfo1");

    // A null processor and an empty parameter id both give an empty list.
    EXPECT_TRUE (routesForParameter (nullptr, "osc1-level").empty());
    EXPECT_TRUE (routesForParameter (processor.get(), "").empty());
}

TEST_F (RoutingTest, ActiveSourceComesFromHoverElseTheArmedIndex)
{
    EXPECT_EQ (activeSourceId (nullptr), "");
    // Indices that name no source must give an empty id, below the range as well as beyond it. The
    // failing index is printed with the message.
    for (int armed : { 52, -1, 1000 })
    {
        processor->armedModSource = armed;
        EXPECT_EQ (activeSourceId (processor.get()), "") << armed;
    }
    processor->armedModSource = 5;
    EXPECT_EQ (activeSourceId (processor.get()), "lfo2");
}

TEST_F (RoutingTest, PreviewAndHighlightFollowThisEditorOnly)
{
    // Declared before the contexts, so the second processor outlives the context that refers to
    // it.
    std::unique_ptr<VantorelProcessor> other { static_cast<VantorelProcessor*> (createPluginFilter()) };
    RoutingContext context (*processor), otherContext (*other);
    processor->setRouteAmount ("lfo1", "osc1-level", 0.4f);
    processor->setRouteAmount ("lfo2", "osc1-level", 0.8f);
    // Both instances get the same lfo1 route and the same armed source, so a difference in the
    // results can come only from the contexts.
    other->setRouteAmount ("lfo1", "osc1-level", 0.4f);
    processor->armedModSource = modSourceIndex ("lfo1");
    other->armedModSource = modSourceIndex ("lfo1");

    // The armed source's routes light only while the MOD SOURCES page is shown.
    EXPECT_FALSE (anyRouteHighlighted (routesForParameter (processor.get(), "osc1-level"), processor.get()));
    context.setSourcesPageShown (true);
    EXPECT_TRUE (anyRouteHighlighted (routesForParameter (processor.get(), "osc1-level"), processor.get()));
    // The page is shown in the first editor only, so the same armed route stays unlit in the
    // second.
    EXPECT_FALSE (anyRouteHighlighted (routesForParameter (other.get(), "osc1-level"), other.get()));
    context.setSourcesPageShown (false);

    // A previewed route decides on its own destination, whatever page is shown.
    context.setPreviewedRoute ("lfo2", "osc1-level");
    auto routes = routesForParameter (processor.get(), "osc1-level");
    // The armed lfo1 would otherwise take the last place; the preview puts lfo2 there.
    EXPECT_EQ (routes.back().source, "lfo2");
    EXPECT_TRUE (routes.back().isPreviewed);
    EXPECT_TRUE (anyRouteHighlighted (routes, processor.get()));
    EXPECT_EQ (routesForParameter (processor.get(), "osc2-level").size(), 0u);

    // The other instance sees neither this preview nor this hover.
    context.setHoveredSourceId ("lfo2");
    // Asked after the first editor has both a preview and a hover. The second still answers with
    // its own armed source.
    const auto otherRoutes = routesForParameter (other.get(), "osc1-level");
    ASSERT_EQ (otherRoutes.size(), 1u);
    EXPECT_FALSE (otherRoutes[0].isPreviewed);
    EXPECT_EQ (activeSourceId (other.get()), "lfo1");
}

TEST_F (RoutingTest, HoverAndPreviewBumpTheDisplayCounterNotTheMatrix)
{
    RoutingContext context (*processor);
    // All three counters are read before the first change, so the checks below measure only what
    // the context calls cause.
    const auto matrix = processor->getMatrixRevision();
    const auto stateRevision = processor->getStateRevision();
    auto display = processor->getDisplayRevision();

    context.setHoveredSourceId ("lfo3");
    EXPECT_GT (processor->getDisplayRevision(), display);
    display = processor->getDisplayRevision();
    context.setHoveredSourceId ("lfo3"); // unchanged: no bump
    EXPECT_EQ (processor->getDisplayRevision(), display);
    context.setPreviewedRoute ("lfo3", "osc1-level");
    context.setSourcesPageShown (true);
    context.setPreviewedRoute ({}, {});
    // Three real changes, three bumps: setting the preview, showing the page and clearing the
    // preview.
    EXPECT_EQ (processor->getDisplayRevision(), display + 3);

    // Hover and preview are display state only, so neither the matrix nor the state may look
    // changed.
    EXPECT_EQ (processor->getMatrixRevision(), matrix);
    EXPECT_EQ (processor->getStateRevision(), stateRevision);
}

// Needs no processor, hence no fixture. Colours hold 8 bits a channel, so the values read back are
// rounded and compared within 0.01.
TEST (RouteQueriesTest, TintDarkensShallowRoutes)
{
    const auto colour = juce::Colour::fromHSV (0.3f, 0.5f, 0.9f, 1.0f);
    const auto deep = modulationTint (colour, 1.0f);
    EXPECT_NEAR (deep.getSaturation(), 0.5f, 0.01f);
    EXPECT_NEAR (deep.getBrightness(), 0.9f, 0.01f);
    EXPECT_NEAR (deep.getFloatAlpha(), 0.98f, 0.01f);

    // At depth 0 the brightness falls to 0.44 of the original, 0.9 * 0.44 = 0.396, while the
    // saturation rises and the alpha drops.
    const auto shallow = modulationTint (colour, -3.0f); // clamped to 0
    EXPECT_NEAR (shallow.getSaturation(), 0.67f, 0.01f);
    EXPECT_NEAR (shallow.getBrightness(), 0.396f, 0.01f);
    EXPECT_NEAR (shallow.getFloatAlpha(), 0.82f, 0.01f);
}
} // namespace
} // namespace vantorel
