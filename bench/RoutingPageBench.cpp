#include "processor/VantorelProcessor.h"
#include "ui/routing/PatchRoutingPage.h"
#include "ui/toolkit/Theme.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// One frame of the patch routing page's marching dashes, headless on a live processor with the
// sound's own graph: the paint of what the frame repaints, as the window would paint it. Arg 0
// paints the one box around the flowing routes, arg 1 the box of each route that a frame asks for.

namespace
{
struct FlowProbe : vantorel::PatchRoutingPage
{
    using PatchRoutingPage::PatchRoutingPage;
    using PatchRoutingPage::addAnimatedAreas;
};

void BM_PatchRoutingFlowFrame (benchmark::State& state)
{
    setenv ("DISPLAY", ":vantorel-bench-headless", 0);
    juce::ScopedJuceInitialiser_GUI juceInit;
    vantorel::applyTheme ("dark");
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    FlowProbe page (*processor);
    page.setSize (964, 228);

    juce::RectangleList<int> areas;
    page.addAnimatedAreas (areas);
    if (state.range (0) == 0)
        areas = juce::RectangleList<int> (areas.getBounds());
    int pixels = 0;
    for (const auto& r : areas)
        pixels += r.getWidth() * r.getHeight();

    juce::Image image (juce::Image::RGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (image); // the first paint draws the still pictures
        page.paintEntireComponent (g, false);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        page.paintEntireComponent (g, false);
    }
    state.counters["pixels"] = (double) pixels;
    state.counters["rectangles"] = (double) areas.getNumRectangles();
}
BENCHMARK (BM_PatchRoutingFlowFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
