#include "ui/panel/ModulationPreviewCache.h"

#include "PanelTestSupport.h"
#include "engine/modulation/ModIds.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/FrameTimer.h"

namespace vantorel
{
namespace
{
class ModulationPreviewCacheTest : public test::PanelTest
{
protected:
    void TearDown() override
    {
        frameRateIndex = 0;
        PanelTest::TearDown();
    }
};

TEST_F (ModulationPreviewCacheTest, AnswersForThePreviewedRouteOrTheSourceInPlay)
{
    const juce::String level = destinationIdFor ("osc1-level"), pan = destinationIdFor ("osc1-pan");
    ASSERT_TRUE (level.isNotEmpty() && pan.isNotEmpty());
    ASSERT_TRUE (processor->setRouteAmount ("lfo1", level, 0.5f));
    RoutingContext context (*processor);
    ModulationPreviewCache cache;

    // Nothing shown: not modulated.
    EXPECT_FALSE (cache.isModulated (processor.get(), level));

    // A preview of lfo1 on another destination, page closed: false although lfo1 reaches level.
    context.setPreviewedRoute ("lfo1", pan);
    EXPECT_FALSE (cache.isModulated (processor.get(), level));
    context.setPreviewedRoute ("lfo1", level);
    EXPECT_TRUE (cache.isModulated (processor.get(), level));
    context.setPreviewedRoute ({}, {});

    // Page open: the armed source, unless a held chip takes precedence.
    context.setSourcesPageShown (true);
    processor->armedModSource = modSourceIndex ("lfo1");
    EXPECT_TRUE (cache.isModulated (processor.get(), level));
    context.setHoveredSourceId ("lfo2");
    EXPECT_FALSE (cache.isModulated (processor.get(), level));
    context.setHoveredSourceId ("lfo1");
    EXPECT_TRUE (cache.isModulated (processor.get(), level));

    // A matrix write is seen through the revision.
    processor->setRouteAmount ("lfo1", level, 1e-6f);
    EXPECT_FALSE (cache.isModulated (processor.get(), level)); // exactly 1e-6 is no route
    processor->setRouteAmount ("lfo1", level, -0.25f);
    EXPECT_TRUE (cache.isModulated (processor.get(), level));

    context.setSourcesPageShown (false);
    EXPECT_FALSE (cache.isModulated (processor.get(), level));
    EXPECT_FALSE (cache.isModulated (nullptr, level));
}

TEST_F (ModulationPreviewCacheTest, FrameGateOpensOncePerInterval)
{
    frameRateIndex = 2; // 120 fps: 8 ms
    ModulationPreviewCache cache;
    EXPECT_TRUE (cache.frameDue (1000));
    EXPECT_FALSE (cache.frameDue (1007));
    EXPECT_TRUE (cache.frameDue (1008));

    frameRateIndex = 0; // 30 fps: 33 ms
    EXPECT_FALSE (cache.frameDue (1040));
    EXPECT_TRUE (cache.frameDue (1041));

    // A wrapped counter still measures the right difference.
    ModulationPreviewCache wrapping;
    EXPECT_TRUE (wrapping.frameDue (0xfffffff0u));
    EXPECT_FALSE (wrapping.frameDue (0x00000005u));
    EXPECT_TRUE (wrapping.frameDue (0x00000011u));
}
} // namespace
} // namespace vantorel
