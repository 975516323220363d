#include "processor/VantorelProcessor.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/panel/Section.h"
#include "ui/toolkit/Theme.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// The oscillator front headless on a live processor: a paint of the waveform display's waterfall
// view while the position sweeps through N rows (16: rows already seen, blitted from their
// images; 64: more rows than images, so every frame draws the rows), and one frame of the
// front's displays while nothing changes (the idle cost is that times the frame rate).

namespace
{
struct FrontRig
{
    static bool keepHeadless() { return setenv ("DISPLAY", ":vantorel-bench-headless", 0) == 0; }
    const bool headless = keepHeadless();
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    std::unique_ptr<vantorel::Section> section;

    FrontRig()
    {
        vantorel::applyTheme ("dark");
        section = std::make_unique<vantorel::Section> (processor->getParameterState(), vantorel::buildOscillatorSpec (1), 6);
        section->setSize (336, section->preferredHeight());
        auto& front = section->getFront();
        front.waterfall->showingTest = [] { return true; };
        front.morphField->showingTest = [] { return true; };
        front.pitchField->showingTest = [] { return true; };
        front.faderStack->showingTest = [] { return true; };
    }

    juce::RangedAudioParameter& position() { return *processor->getParameterState().getParameter ("osc1-position"); }
};

void BM_WaterfallViewSweep (benchmark::State& state)
{
    FrontRig rig;
    auto& w = *rig.section->getFront().waterfall;
    w.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), w.displayBounds().getCentre(),
                                   juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0, &w, &w,
                                   juce::Time::getCurrentTime(), w.displayBounds().getCentre(), juce::Time::getCurrentTime(),
                                   1, false)); // the waterfall view
    juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
    int step = 0;
    for (auto _ : state)
    {
        rig.position().setValueNotifyingHost ((float) (step++ % state.range (0)) / 63.0f);
        w.onFrame();
        juce::Graphics g (image);
        w.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_WaterfallViewSweep)->Arg (16)->Arg (64)->Unit (benchmark::kMicrosecond);

void BM_OscillatorFrontIdleFrame (benchmark::State& state)
{
    FrontRig rig;
    auto& front = rig.section->getFront();
    for (auto _ : state)
    {
        front.waterfall->onFrame();
        front.morphField->onFrame();
        front.pitchField->onFrame();
        front.faderStack->onFrame();
    }
}
BENCHMARK (BM_OscillatorFrontIdleFrame)->Unit (benchmark::kMicrosecond);
} // namespace
