/*
 * Checks what a control reports about its modulation: a source's colour, the span it covers, and
 * which source and routes a destination shows. The colour and span checks pass fixed values to
 * free functions. The route test needs a processor: it sets amounts there, steers hover and
 * preview through a RoutingContext built over it, and reads the effect back through queries given
 * that processor. Its steps build on each other, since a hover or preview stays until it is
 * replaced or cleared.
 */
#include "ui/toolkit/ModulationReadouts.h"

#include "ToolkitTestSupport.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/Theme.h"

#include <memory>

namespace vantorel
{
namespace
{
using ModulationReadoutsTest = test::ToolkitTest;

TEST_F (ModulationReadoutsTest, SourceColoursWalkTheHueWheelAndUnknownIdsTakeTheModAccent)
{
    EXPECT_EQ (sourceColour ("no-such-source", false), palette.modAccent);
    const auto lfo1 = sourceColour ("lfo1", false);
    // The tolerance absorbs the rounding of hue, saturation and brightness to 8-bit channels.
    EXPECT_NEAR (lfo1.getSaturation(), themeMetrics.sourceSaturation, 0.01f);
    EXPECT_NEAR (lfo1.getBrightness(), themeMetrics.sourceBrightness, 0.01f);
    EXPECT_NE (lfo1, sourceColour ("lfo2", false));
    EXPECT_EQ (sourceColour ("lfo1", true), lfo1.interpolatedWith (palette.text, 0.35f));
}

TEST_F (ModulationReadoutsTest, BipolarSourcesSpanBothSides)
{
    const auto bipolar = modulationSpan (0.5f, "lfo1", nullptr, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (bipolar.first, -0.5f);
    EXPECT_FLOAT_EQ (bipolar.second, 0.5f);
    const auto unipolar = modulationSpan (0.5f, "modenv1", nullptr, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (unipolar.first, 0.0f);
    EXPECT_FLOAT_EQ (unipolar.second, 0.5f);
    // The amount -1 over a range of 0.5 reaches -0.5; the pair stays ordered low to high, so zero
    // comes second.
    const auto negative = modulationSpan (-1.0f, "modenv1", nullptr, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ (negative.first, -0.5f);
    EXPECT_FLOAT_EQ (negative.second, 0.0f);
}

TEST_F (ModulationReadoutsTest, AControlKeepsItsSourceUntilAnotherInPlayHasARoute)
{
    // The caller owns what the factory returns. Declared before the context, the processor
    // outlives it.
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    RoutingContext routing (*processor);
    const juce::String destination = destinationIdFor ("osc1-level");
    ASSERT_TRUE (destination.isNotEmpty());
    ASSERT_TRUE (processor->setRouteAmount ("lfo1", destination, 0.4f));
    ASSERT_TRUE (processor->setRouteAmount ("lfo2", destination, -0.8f));

    routing.setHoveredSourceId ("lfo1");
    EXPECT_EQ (shownSourceFor (processor.get(), destination, {}), "lfo1");
    routing.setHoveredSourceId ("modenv3"); // in play, but without a route here
    EXPECT_EQ (shownSourceFor (processor.get(), destination, "lfo1"), "lfo1");

    // The routes: others by magnitude first, the source in play last.
    routing.setHoveredSourceId ("lfo1");
    const auto routes = routesForParameter (processor.get(), destination);
    ASSERT_EQ (routes.size(), 2u);
    EXPECT_EQ (routes[0].source, "lfo2");
    EXPECT_EQ (routes[1].source, "lfo1");
    EXPECT_TRUE (routes[1].isActiveSource);

    // lfo1 is still hovered here, so the preview of lfo2 outranks the hover.
    routing.setPreviewedRoute ("lfo2", destination);
    EXPECT_EQ (sourceShownFor (destination, processor.get()), "lfo2");
    EXPECT_TRUE (anyRouteHighlighted (routesForParameter (processor.get(), destination), processor.get()));
    routing.setPreviewedRoute ({}, {});
    routing.setHoveredSourceId ({});
    EXPECT_EQ (activeSourceId (nullptr), juce::String());
    EXPECT_TRUE (destinationIdFor ("no-such-parameter").isEmpty());
}
} // namespace
} // namespace vantorel
