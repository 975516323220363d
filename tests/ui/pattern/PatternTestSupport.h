/*
 * Fixture for the pattern page tests, joining a real processor to a page and turning ticks and
 * pitches into mouse events. SetUp() clears what outlives a page, namely the static view state,
 * the user patterns and the stored view setting, and builds the page last because it reads the
 * setting. Helpers that change something go through the page, while storedStarts() reads the
 * processor, so a test sees whether an edit arrived.
 */
#pragma once

#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "state/PatternFiles.h"
#include "ui/pattern/PatternPage.h"
#include "ui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel::test
{
// A real processor and its pattern page at 1000 x 400, the dark theme, an empty user pattern
// folder (HOME is the test main's temporary folder) and the shared settings file held.
class PatternPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme ("dark");
        PatternPage::viewState() = {};
        for (const auto& f : userPatternFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            f.deleteRecursively();
        if (auto* store = userSettings())
            store->removeValue ("patternView");
        makePage();
    }

    // The old page is destroyed before the new one is built, so edits it still has pending reach
    // the processor first and two pages never share it. The processor itself is kept.
    void makePage()
    {
        page.reset();
        page = std::make_unique<PatternPage> (*processor);
        page->setSize (1000, 400);
    }

    // "seq-length" set to a whole number of bars of the current signature.
    void setBars (double bars)
    {
        page->setParameterValue ("seq-length",
                                 page->lengthValueFromTicks (bars * ticksPerBar (page->signatureIndex()),
                                                             page->signatureIndex()));
    }

    void setPattern (std::vector<PatternNote> notes)
    {
        page->pattern.notes = std::move (notes);
        // The selection has one flag per note, so it is cleared when the notes are replaced.
        page->clearSelection();
        page->commitPattern();
    }

    std::vector<int> storedStarts() const
    {
        std::vector<int> starts;
        for (const auto& n : processor->getSequence().notes)
            starts.push_back (n.start);
        return starts;
    }

    juce::MouseEvent mouseAt (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto time = juce::Time::getCurrentTime();
        // The press position and time equal those of the event itself, so drag distances read from
        // the event are zero. The page has to remember where a press began.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, page.get(),
                                 page.get(), time, position, time, clicks, false);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // A move without a button comes first, as with a real pointer, so hover state is up to
        // date when the button goes down.
        page->mouseMove (mouseAt (p, mods));
        page->mouseDown (mouseAt (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    }

    void drag (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        page->mouseDrag (mouseAt (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    }

    void release (juce::Point<float> p, juce::ModifierKeys mods = {}) { page->mouseUp (mouseAt (p, mods)); }

    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }

    // The centre of the grid row of a pitch at a tick.
    juce::Point<float> gridPoint (double tick, int pitch) const
    {
        return { page->tickX (tick), page->pitchY (pitch) + (float) page->rowHeight() / 2.0f };
    }

    // Members are destroyed in reverse order: the page goes before the processor it refers to, and
    // JUCE is shut down last.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    std::shared_ptr<juce::PropertiesFile> settings = acquirePluginSettings();
    std::unique_ptr<PatternPage> page;
};
} // namespace vantorel::test
