/*
 * Gives each test a live plug-in processor and a desktop window holding a bubble and a selection
 * panel that cover the whole canvas. make() builds a control on the processor's parameters and
 * slides it beneath those overlays. Tests then send hover positions through refreshFrame, deliver
 * queued messages with pump() and finish overlay animations with the settle calls instead of
 * waiting. The members depend on one another, so they are released in a fixed order.
 */
#pragma once

#include "ToolkitTestSupport.h"
#include "VirtualDisplay.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/VantorelLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantorel
{
// A screen position outside the window, passed to refreshFrame when no control should count as
// hovered.
inline const juce::Point<int> farAway { -5000, -5000 };

// Controls on a real window over the canvas-sized overlays, as the editor lays them out; the
// pop-ups need a window peer, so these run on a (virtual) display.
class ParameterControlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, yet GoogleTest still calls TearDown, which then meets
        // empty members.
        if (!test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display and no Xvfb";

        // JUCE has to be initialised before any component, and is shut down last.
        juceInit.emplace();
        applyTheme ("dark");
        lookAndFeel = std::make_unique<VantorelLookAndFeel>();
        lookAndFeel->applyPaletteColours();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

        processor.reset (static_cast<VantorelProcessor*> (createPluginFilter()));
        canvas = std::make_unique<juce::Component>();
        canvas->setBounds (0, 0, 1016, 736);
        bubble = std::make_unique<StepperBubble>();
        panel = std::make_unique<SelectionPanel>();
        // The panel is added second, so it lies above the bubble.
        for (auto* overlay : { static_cast<juce::Component*> (bubble.get()), static_cast<juce::Component*> (panel.get()) })
        {
            overlay->setBounds (canvas->getLocalBounds());
            canvas->addAndMakeVisible (overlay);
        }
        canvas->addToDesktop (0);
        canvas->setVisible (true);
    }

    void TearDown() override
    {
        // Controls go first because they refer to the processor's parameters and the overlays. The
        // look and feel is withdrawn as the default before it is destroyed.
        controls.clear();
        panel.reset();
        bubble.reset();
        canvas.reset();
        processor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        juceInit.reset();
    }

    juce::AudioProcessorValueTreeState& state() { return processor->getParameterState(); }
    // Dereferences the lookup, so the id must exist.
    juce::RangedAudioParameter& param (const char* id) { return *state().getParameter (id); }

    ParameterControl& make (ControlSpec spec, juce::Rectangle<int> bounds = { 20, 20, 64, 64 })
    {
        // Held by pointer, so a returned reference survives later calls that grow the vector.
        controls.push_back (std::make_unique<ParameterControl> (state(), spec));
        auto& control = *controls.back();
        canvas->addAndMakeVisible (control, 0); // below the overlays
        control.setBounds (bounds);
        control.refreshFrame (farAway);
        return control;
    }

    static ControlSpec specOf (const char* id, ControlKind kind = ControlKind::Knob, const char* caption = "Caption")
    {
        ControlSpec spec;
        spec.parameterId = id;
        spec.caption = caption;
        spec.kind = kind;
        return spec;
    }

    // Runs the message loop in real time, which delivers asynchronous clicks and timer ticks.
    static void pump (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
    // Runs an overlay's animation well past its end on a clock that only moves forward.
    double later()
    {
        // With the counter at 5000 this gives 6000, and a second call straight away gives 7000.
        clock = std::max (clock, juce::Time::getMillisecondCounterHiRes()) + 1000.0;
        return clock;
    }
    void settlePanel() { panel->advanceTo (later()); }
    void settleBubble() { bubble->advanceTo (later()); }

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VantorelLookAndFeel> lookAndFeel;
    std::unique_ptr<VantorelProcessor> processor;
    std::unique_ptr<juce::Component> canvas;
    std::unique_ptr<StepperBubble> bubble;
    std::unique_ptr<SelectionPanel> panel;
    std::vector<std::unique_ptr<ParameterControl>> controls;
    double clock = 0.0;
};

} // namespace vantorel
