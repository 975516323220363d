#include "processor/VantorelProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The editor headless on a live processor: opening it up to its first paint, painting the whole
// window at 100 % into an image, and one tick of its 10 ms timer while nothing changes (the idle
// cost is the tick cost times 100 per second), and one layout pass (a resize, which ends with the
// layout-grid audit).

namespace
{
struct EditorRig
{
    // Painting needs no display, but components look one up; without DISPLAY the framework would
    // take ":0", which may be someone else's. An unreachable name keeps the benchmark headless.
    static bool keepHeadless() { return setenv ("DISPLAY", ":vantorel-bench-headless", 0) == 0; }
    const bool headless = keepHeadless();
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Made as a host makes it, so the processor knows its editor.
    std::unique_ptr<juce::AudioProcessor> plugin{createPluginFilter()};
    VantorelProcessor& processor = static_cast<VantorelProcessor&> (*plugin);
    juce::Image image{juce::Image::ARGB, 1016, 736, true};

    EditorRig() { processor.prepareToPlay (48000.0, 256); }

    void paint (juce::AudioProcessorEditor& editor)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
};

void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded());
        rig.paint (*editor);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond);

void BM_EditorPaintFullWindow (benchmark::State& state)
{
    EditorRig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded());
    for (auto _ : state)
        rig.paint (*editor);
}
BENCHMARK (BM_EditorPaintFullWindow)->Unit (benchmark::kMillisecond);

void BM_EditorIdleTick (benchmark::State& state)
{
    EditorRig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded());
    auto& timer = dynamic_cast<juce::Timer&> (*editor);
    timer.timerCallback(); // the starting snapshot
    for (auto _ : state)
        timer.timerCallback();
}
BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond);

void BM_EditorLayoutPass (benchmark::State& state)
{
    EditorRig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded());
    bool large = false;
    for (auto _ : state)
    {
        large = !large;
        editor->setSize (large ? 1270 : 1016, large ? 920 : 736);
    }
}
BENCHMARK (BM_EditorLayoutPass)->Unit (benchmark::kMicrosecond);
} // namespace
