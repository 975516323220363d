/*
 * Drives the oscillator toolbar against oscillator 2's wave parameter of a real processor. The
 * tests write the parameter and read the name box, or step, click and pick in the toolbar and read
 * the parameter back. Wave numbers follow the bank's order while the buttons walk the catalogue's
 * order, so names are the link between the two. Gestures are checked as well as values, because a
 * host needs them to record a user's edit.
 */
#include "ui/panel/OscillatorToolbar.h"

#include "PanelTestSupport.h"
#include "engine/wavetables/WavetableBank.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/SelectionPanel.h"

namespace vantorel
{
namespace
{
class OscillatorToolbarTest : public test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        toolbar = std::make_unique<OscillatorToolbar> (state(), buildOscillatorSpec (2).display);
        toolbar->setSize (224, 28);
    }

    // The toolbar is built on the processor's state, so it has to go before the base class
    // destroys the processor.
    void TearDown() override
    {
        toolbar.reset();
        PanelTest::TearDown();
    }

    // Gives -1 for an unknown name, which can't equal a result of wave(), so a misspelt name fails
    // the comparison.
    int waveOf (const juce::String& name) const
    {
        for (int i = 0; i < 73; ++i)
            if (name == WavetableBank::bankDisplayNames()[i])
                return i;
        return -1;
    }

    // Aims at the middle of the wave's slot so that float rounding can't tip it into a neighbour:
    // wave 72 is written as 72.5 / 73 and reads back as 72.
    void setWave (int wave) { param ("osc2-wave").setValueNotifyingHost ((wave + 0.5f) / 73.0f); }
    // A parameter at exactly 1.0 would give 73, one past the last wave, hence the limit of 72.
    int wave() { return std::min (72, (int) (param ("osc2-wave").getValue() * 73.0f)); }

    std::unique_ptr<OscillatorToolbar> toolbar;
};

TEST_F (OscillatorToolbarTest, ShowsTheWaveAndStepsInCatalogueOrderWithWrap)
{
    const auto& items = toolbar->getCatalogueItems();
    ASSERT_EQ (items.size(), 73);
    auto* box = toolbar->getNameBox();
    ASSERT_NE (box, nullptr);

    // Box ids count from 1, so the two ends of the parameter range show as 73 and 1.
    param ("osc2-wave").setValueNotifyingHost (1.0f);
    EXPECT_EQ (box->getSelectedId(), 73);
    param ("osc2-wave").setValueNotifyingHost (0.5f / 73.0f);
    EXPECT_EQ (box->getSelectedId(), 1);

    test::HostRecorder host (*processor);
    setWave (waveOf (items[items.size() - 1]));
    toolbar->getNextButton().triggerClick();
    // triggerClick() posts its click as a message, so the step happens only once the message loop
    // has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (wave(), waveOf (items[0]));
    EXPECT_EQ (box->getText(), items[0]);
    EXPECT_TRUE (host.hadGestureOn (param ("osc2-wave")));

    toolbar->step (-1);
    EXPECT_EQ (wave(), waveOf (items[items.size() - 1]));
    toolbar->step (-1);
    EXPECT_EQ (wave(), waveOf (items[items.size() - 2]));
}

TEST_F (OscillatorToolbarTest, LayoutAndMissingParameter)
{
    EXPECT_EQ (toolbar->getPreviousButton().getBounds(), juce::Rectangle<int> (6, 2, 18, 24));
    EXPECT_EQ (toolbar->getNextButton().getBounds(), juce::Rectangle<int> (6 + 212 - 18, 2, 18, 24));
    // The box starts 4 after the previous button (6 + 18 + 4 = 28) and, 168 wide, ends at 196, 4
    // before the next button.
    EXPECT_EQ (toolbar->getNameBox()->getBounds(), juce::Rectangle<int> (28, 2, 212 - 36 - 8, 24));
    toolbar->setSize (50, 28);
    // The same sum at width 50 gives 38 - 36 - 8 = -6, so the width has to stop at 0.
    EXPECT_EQ (toolbar->getNameBox()->getWidth(), 0);

    WaveformDisplaySpec missing;
    missing.waveId = "no-such-wave";
    OscillatorToolbar none (state(), missing);
    EXPECT_EQ (none.getNameBox(), nullptr);
    EXPECT_FALSE (none.getPreviousButton().isEnabled());
    // The id is still reported as owned although no parameter answers to it.
    EXPECT_TRUE (none.ownedParameterIds().contains ("no-such-wave"));
}

TEST_F (OscillatorToolbarTest, BrowserPickSetsTheWaveByName)
{
    SelectionPanel panel;
    panel.setBounds (0, 0, 1016, 736);
    panel.addAndMakeVisible (*toolbar);
    toolbar->setTopLeftPosition (100, 100);
    setWave (0);

    // A click beside the name opens nothing; one on the name opens the catalogue.
    test::click (*toolbar, { 5, 14 });
    EXPECT_FALSE (panel.isOpen());
    test::click (*toolbar, toolbar->getNameBox()->getBounds().getCentre());
    ASSERT_TRUE (panel.isOpen());

    // The panel opens on the group of the shown wave ("Basic Shapes"); its first item is the
    // first catalogue item, which the toolbar maps back to its wave by name.
    panel.advanceTo (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    test::HostRecorder host (*processor);
    test::click (panel, panel.itemBounds (0).getCentre());
    EXPECT_EQ (wave(), waveOf ("Saw Opening"));
    EXPECT_TRUE (host.hadGestureOn (param ("osc2-wave")));
}
} // namespace
} // namespace vantorel
