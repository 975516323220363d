#include "processor/VantorelProcessor.h"
#include "ui/pattern/PatternPage.h"
#include "ui/toolkit/Theme.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A pattern page on a live processor at the drawer's size, in edit mode over a busy pattern:
// a generated fill of notes and a curve on every lane.
struct PatternPageFixture
{
    PatternPageFixture()
    {
        vantorel::applyTheme ("dark");
        page = std::make_unique<vantorel::PatternPage> (processor);
        page->setSize (1000, 560);
        page->setParameterValue ("seq-length", 1.0f);
        page->generateNotes (7);

        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < 64; ++i)
                page->pattern.lanes[(size_t) lane].push_back ({ i * 2520, (float) ((i * 7 + lane) % 10) / 10.0f, i % 3, 0.3f });

        page->commitPattern();
        page->setEditing (true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VantorelProcessor processor;
    std::unique_ptr<vantorel::PatternPage> page;
};

PatternPageFixture& fixture()
{
    static PatternPageFixture shared;
    return shared;
}

// The whole page painted into an image, as one frame of the open page costs.
void BM_PatternPagePaint (benchmark::State& state)
{
    auto& page = *fixture().page;
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PatternPagePaint)->Unit (benchmark::kMillisecond);

// An idle frame tick: nothing changed, so nothing is laid out or painted.
void BM_PatternPageIdleFrame (benchmark::State& state)
{
    auto& page = *fixture().page;
    page.onFrame();

    for (auto _ : state)
        page.onFrame();
}
BENCHMARK (BM_PatternPageIdleFrame)->Unit (benchmark::kMicrosecond);
} // namespace
