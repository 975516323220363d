#include "VirtualDisplay.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/ControlTickers.h"
#include "ui/toolkit/FrameClock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The editor on a live processor: opening it up to its first paint and painting the whole window
// at 100 % into an image (headless), one frame of its timers on a shown window, idle and with a
// held chord (the idle cost is the frame cost times the frame rate), and one layout pass (a
// resize, which ends with the layout-grid audit).

namespace
{
constexpr const char* headlessDisplay = ":vantorel-bench-headless";

struct EditorRig
{
    // Painting needs no display, but components look one up; without DISPLAY the framework would
    // take ":0", which may be someone else's. An unreachable name keeps the benchmark headless.
    static bool keepHeadless() { return setenv ("DISPLAY", headlessDisplay, 0) == 0; }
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

// The editor on a window of a private virtual display, as a user sees it, so every frame timer
// finds it showing. One frame: every running timer of the editor and of the process-wide tickers
// fires once (the slower timers fire less often in real life, so this is the dearest frame), then
// the window paints what the timers marked.
struct ShownEditorRig
{
    static bool onVirtualDisplay()
    {
        if (const char* d = std::getenv ("DISPLAY"); d != nullptr && std::strcmp (d, headlessDisplay) == 0)
            unsetenv ("DISPLAY");
        return vantorel::test::ensureVirtualDisplay();
    }
    const bool display = onVirtualDisplay();
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> plugin{createPluginFilter()};
    VantorelProcessor& processor = static_cast<VantorelProcessor&> (*plugin);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<juce::Timer*> timers;
    juce::AudioBuffer<float> audio{2, 256};
    juce::MidiBuffer midi;

    ShownEditorRig()
    {
        processor.prepareToPlay (48000.0, 256);
        if (!display)
            return;
        editor.reset (processor.createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setVisible (true);
        settle();
        collect (*editor);
        timers.push_back (&vantorel::ControlTicker::get());
    }

    void collect (juce::Component& c)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&c))
            timers.push_back (timer);
        for (auto* child : c.getChildren())
            collect (*child);
    }

    void settle()
    {
        for (int i = 0; i < 30; ++i)
        {
            render (3);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            audio.clear();
            midi.clear();
            processor.processBlock (audio, midi);
        }
    }

    // The plain timers that run, then one tick of the frame clock: its frame timers (the ghost
    // ticker's among them) and the paint.
    void frame()
    {
        for (auto* timer : timers)
            if (timer->isTimerRunning())
                timer->timerCallback();
        vantorel::FrameClock::instance().tick();
    }
};

void runFrames (benchmark::State& state, bool chord)
{
    ShownEditorRig rig;
    if (!rig.display)
    {
        state.SkipWithError ("no virtual display");
        return;
    }
    if (chord)
    {
        for (int note : {48, 52, 55, 60})
            rig.processor.postNoteOn (note, 0.8f);
        rig.settle();
    }
    for (auto _ : state)
    {
        if (chord)
        {
            // A frame's worth of audio at 60 frames a second moves the meters and the playheads.
            state.PauseTiming();
            rig.render (3);
            state.ResumeTiming();
        }
        rig.frame();
    }
}

void BM_EditorFrameIdle (benchmark::State& state) { runFrames (state, false); }
BENCHMARK (BM_EditorFrameIdle)->Unit (benchmark::kMicrosecond);

void BM_EditorFrameWithChordAndMeters (benchmark::State& state) { runFrames (state, true); }
BENCHMARK (BM_EditorFrameWithChordAndMeters)->Unit (benchmark::kMicrosecond);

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
