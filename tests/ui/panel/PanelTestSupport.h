/*
 * Base fixture that gives panel tests a theme, a default look and feel and a live processor, built
 * in that order and taken down in reverse.
 */
#pragma once

#include "processor/VantorelProcessor.h"
#include "ui/toolkit/ControlSpec.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/VantorelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace vantorel::test
{
// Panels built headless against a real processor's parameters, in the "dark" theme.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme ("dark");
        lookAndFeel = std::make_unique<VantorelLookAndFeel>();
        lookAndFeel->applyPaletteColours();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
        // The fixture owns the created processor. The cast is unchecked, so the test binary must
        // link this plug-in's createPluginFilter().
        processor.reset (static_cast<VantorelProcessor*> (createPluginFilter()));
    }

    void TearDown() override
    {
        // The default is cleared before the look and feel is freed, so JUCE isn't left with a
        // dangling pointer.
        processor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
    }

    juce::AudioProcessorValueTreeState& state() { return processor->getParameterState(); }
    // Dereferences the lookup directly, so the id must exist.
    juce::RangedAudioParameter& param (const char* id) { return *state().getParameter (id); }

    static ControlSpec knob (const char* id, const char* caption = "Knob")
    {
        ControlSpec spec;
        spec.parameterId = id;
        spec.caption = caption;
        return spec;
    }

    // Declared first and so destroyed last: JUCE stays initialised while the other members are
    // released.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelLookAndFeel> lookAndFeel;
    std::unique_ptr<VantorelProcessor> processor;
};
} // namespace vantorel::test
