/*
 * Builds a plugin processor for each test and writes its effect-slot parameters by id, through the
 * normalised values a host sends.
 */
#pragma once

#include "processor/VantorelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace vantorel::test
{
// A real processor whose effect slots a test sets as a host would.
class FxProcessorTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor->getParameterState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Slots count from 0 but ids from 1: slot 0 with "-lane" gives "fx-slot1-lane".
    static juce::String slotId (int slot, const char* suffix = "") { return "fx-slot" + juce::String (slot + 1) + suffix; }

    void setHost (const juce::String& id, float normalised) { param (id).setValueNotifyingHost (normalised); }

    void putType (int slot, int type, bool on = true, int lane = 0, bool note = false)
    {
        // Aims at the middle of one of 26 equal steps, away from rounding at the edges: type 3
        // gives 3.5 / 26, about 0.135.
        setHost (slotId (slot), ((float) type + 0.5f) / 26.0f);
        setHost (slotId (slot, "-lane"), ((float) lane + 0.5f) / 3.0f);
        setHost (slotId (slot, "-on"), on ? 1.0f : 0.0f);
        setHost (slotId (slot, "-note"), note ? 1.0f : 0.0f);
    }

    // Declared before the processor, so JUCE is up before the plugin is created and outlives it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
};
} // namespace vantorel::test
