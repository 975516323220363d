/*
 * Checks how a Section places its blocks, cards, tabs and power lamps, how its power parameters
 * dim controls, and how lamp pulses and blinks run over time. The tests build a section from a
 * SectionSpec, size it, and compare the bounds it reports with pixel values worked out by hand, so
 * setSize comes before the geometry queries. Power is tested both ways: a test writes a parameter
 * and reads the moduleOff style flag, or clicks a lamp and reads the parameter. Animations take
 * their time from a replaced clock and from advanceTo, so no test waits for them.
 */
#include "ui/panel/Section.h"

#include "PanelTestSupport.h"
#include "ui/editor/FilterNoiseSectionSpec.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ToolkitTestSupport.h"

namespace vantorel
{
namespace
{
// filterNoise returns a finished section, while plainSection returns just the spec, so a test can
// still add blocks or power ids before it builds the section.
class SectionTest : public test::PanelTest
{
protected:
    // The filter and noise section: strip block 2k (its power) and the dark, tabbed block 2k + 1
    // that continues its strip.
    std::unique_ptr<Section> filterNoise (int width = 1012, int height = 144)
    {
        // The default height of 144 is the 16-pixel strip plus two rows of 64; the expected card
        // and tab positions below rely on it.
        auto section = std::make_unique<Section> (state(), buildFilterNoiseSpec(), 6);
        section->setSize (width, height);
        return section;
    }

    static bool isOff (const juce::Component& c) { return styleFlag (c, styleKeys::moduleOff); }

    SectionSpec plainSection (int rows, int span, int controlCount, bool compact = false)
    {
        static const char* const ids[] = { "osc1-level", "osc1-pan", "osc1-phase", "osc2-level",
                                           "osc2-pan",   "osc2-phase", "osc3-level" };
        SectionSpec spec;
        spec.id = "test";
        spec.rows = rows;
        spec.compact = compact;
        BlockSpec block;
        block.title = "Block";
        block.span = span;
        // Seven ids serve larger counts by starting over: an eighth knob would use ids[0] again
        // and share the first knob's parameter.
        for (int i = 0; i < controlCount; ++i)
            block.controls.push_back (knob (ids[i % 7]));
        spec.blocks.push_back (block);
        return spec;
    }
};

TEST_F (SectionTest, PlainBlockFillsItsRowsAndHidesTheRest)
{
    Section section (state(), plainSection (2, 3, 7), 6);
    // Two rows of 64 under the 16-pixel strip make 144; compact rows are 28 high and make 72.
    EXPECT_EQ (section.preferredHeight(), 2 * 64 + 16);
    EXPECT_EQ (Section (state(), plainSection (2, 3, 7, true), 6).preferredHeight(), 2 * 28 + 16);

    section.setSize (400, section.preferredHeight());
    const auto& controls = section.getBlocks()[0].controls;
    // Cells fill from left to right, then down: knob 4 is in column 4 % 3 = 1 and row 4 / 3 = 1,
    // so it stands at x 56, y 80. The seventh knob finds no cell in 2 x 3.
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_TRUE (controls[(size_t) j]->isVisible()) << j;
        EXPECT_EQ (controls[(size_t) j]->getBounds(), juce::Rectangle<int> (56 * (j % 3), 16 + 64 * (j / 3), 56, 64)) << j;
    }
    EXPECT_FALSE (controls[6]->isVisible());
}

TEST_F (SectionTest, BlocksCrossingTheSixColumnGapAreWider)
{
    auto spec = plainSection (1, 4, 1);
    spec.blocks.push_back (spec.blocks[0]);
    spec.blocks.push_back (spec.blocks[0]);
    Section section (state(), spec, 6);
    section.setSize (800, 80);

    // Columns are 56 wide, so four make 224. The three blocks take columns 0 to 3, 4 to 7 and 8 to
    // 11; the middle one also covers the 2-pixel gap after column 5, which moves the third to 224
    // + 226 = 450.
    EXPECT_EQ (section.blockBounds (0), juce::Rectangle<int> (0, 0, 224, 80));
    EXPECT_EQ (section.blockBounds (1), juce::Rectangle<int> (224, 0, 226, 80)); // columns 4..7 cross the gap
    EXPECT_EQ (section.blockBounds (2), juce::Rectangle<int> (450, 0, 224, 80));
    EXPECT_EQ (section.blockStartColumn (2), 8);
    EXPECT_TRUE (section.blockBounds (3).isEmpty());
    EXPECT_EQ (section.blockSpan (3), 0);

    // A grid offset of one group shifts the columns by six.
    section.setGridX (338);
    // 338 is six columns of 56 plus the gap of 2. Block 0 now covers grid columns 6 to 9, which
    // hold no gap, so block 1 still starts at 224. The x values stay relative to the section, not
    // to the grid.
    EXPECT_EQ (section.gridColumnOffset(), 6);
    EXPECT_EQ (section.blockBounds (0).getX(), 0);
    EXPECT_EQ (section.blockBounds (1).getX(), 224);
}

TEST_F (SectionTest, ContinuingBlockSharesTheStripAndThePower)
{
    auto section = filterNoise();
    // The strip belongs to the block that starts it: block 0 reports one strip as wide as both
    // blocks, with the lamp near its right end, and block 1 reports neither strip nor lamp.
    EXPECT_TRUE (section->blockStripBounds (1).isEmpty());
    EXPECT_EQ (section->blockStripBounds (0), section->blockBounds (0).getUnion (section->blockBounds (1)).withHeight (16));
    const auto strip = section->blockStripBounds (0);
    EXPECT_EQ (section->blockPowerBounds (0), juce::Rectangle<int> (strip.getRight() - 20, 2, 12, 12));
    EXPECT_TRUE (section->blockPowerBounds (1).isEmpty());

    // Filter 1 off dims the strip's and the continuing block's controls, and its tab buttons,
    // except the noise tab, which has its own power.
    param ("noise-on").setValueNotifyingHost (1.0f);
    // The noise was switched on first so that the two powers differ; with both off, the noise tab
    // could not be told from the others.
    param ("filter-on").setValueNotifyingHost (0.0f);
    auto& blocks = section->getBlocks();
    for (auto& control : blocks[0].controls)
        EXPECT_TRUE (isOff (*control));
    for (auto& control : blocks[1].controls)
        EXPECT_TRUE (isOff (*control));
    // Tab 3 is the noise tab, yet its controls are groups[1]: tab numbers and group numbers are
    // not the same.
    EXPECT_TRUE (isOff (*blocks[1].tabButtons[0]));
    EXPECT_FALSE (isOff (*blocks[1].tabButtons[3]));
    for (auto& control : blocks[1].groups[1]) // the noise group follows the noise power
        EXPECT_FALSE (isOff (*control));

    param ("noise-on").setValueNotifyingHost (0.0f);
    EXPECT_TRUE (isOff (*blocks[1].tabButtons[3]));
    for (auto& control : blocks[1].groups[1])
        EXPECT_TRUE (isOff (*control));

    param ("filter-on").setValueNotifyingHost (1.0f);
    for (auto& control : blocks[0].controls)
        EXPECT_FALSE (isOff (*control));
}

TEST_F (SectionTest, TabsShowTheirGroupAndPlaceTheirPower)
{
    auto section = filterNoise();
    auto& block = section->getBlocks()[1];
    const auto card = section->cardBounds (1);
    const auto r = section->blockBounds (1);
    EXPECT_EQ (card, juce::Rectangle<int> (r.getX(), 16, r.getWidth(), 144 - 16 - 32));

    // FILTER tab: the block's own four controls share the card's width; no tab power.
    EXPECT_TRUE (block.controls[0]->isVisible());
    EXPECT_FALSE (block.groups[0][0]->isVisible());
    EXPECT_TRUE (section->tabPowerBounds (1).isEmpty());
    // W is the width that the four columns share, and a knob stands 2 pixels into its column. W /
    // 4 is an integer division, so the layout has to round in the same place for this to match.
    const auto W = r.getWidth() - 16;
    EXPECT_EQ (block.controls[1]->getX(), r.getX() + 4 + W / 4 + 2);

    // The tab buttons share the row below the card.
    const auto q = (r.getWidth() - 8) - 4 * 3;
    // q is what the three gaps of 4 leave for the buttons. The width is the difference of two
    // rounded edges: with q = 10 it would be 5 - 2 = 3, where a plain q / 4 gives 2.
    EXPECT_EQ (block.tabButtons[1]->getBounds(),
               juce::Rectangle<int> (r.getX() + 4 + q / 4 + 4, 16 + 96 + 6, 2 * q / 4 - q / 4, 20));

    // NOISE: the captioned card's power is a 44 x 16 button at the inner card's bottom left;
    // four knobs in the main row, the rest 48 x 20 under their own column slots.
    block.tabButtons[3]->triggerClick();
    // triggerClick posts the click to the message queue, so the tab does not change until the
    // message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    ASSERT_EQ (block.selectedTab, 3);
    EXPECT_TRUE (block.groups[1][0]->isVisible());
    EXPECT_FALSE (block.controls[0]->isVisible());
    EXPECT_TRUE (block.tabButtons[3]->getToggleState());
    const auto inner = section->cardInnerBounds (1);
    EXPECT_EQ (inner, card.reduced (4, 2));
    EXPECT_EQ (section->captionBounds (1), inner.withHeight (16));
    EXPECT_EQ (section->tabPowerBounds (1), juce::Rectangle<int> (inner.getX() + 8, inner.getBottom() - 20, 44, 16));
    const auto& noise = block.groups[1];
    // h0 is the inner card's height, 92. A field 20 high at y 18 + 92 - 22 = 88 ends at 108, 2
    // pixels above the inner card's bottom.
    const auto h0 = 144 - 16 - 32 - 4;
    for (size_t j = 4; j < noise.size(); ++j)
    {
        EXPECT_EQ (noise[j]->getHeight(), 20) << j;
        EXPECT_EQ (noise[j]->getWidth(), 48) << j;
        EXPECT_EQ (noise[j]->getY(), 18 + h0 - 22) << j;
        // fieldSlot names the column that a small control stands under. The control is centred in
        // that column's rounded width, then moved right by 2.
        const auto u = noise[j]->fieldSlot;
        const auto slotX = r.getX() + 4 + W * u / 4;
        EXPECT_EQ (noise[j]->getX(), slotX + (W * (u + 1) / 4 - W * u / 4 - 48) / 2 + 2) << j;
    }
    EXPECT_TRUE (styleFlag (*noise[0], styleKeys::drawerSurface));
}

TEST_F (SectionTest, UncaptionedTabPowerIsALampThatMovesTheControls)
{
    SectionSpec spec;
    spec.rows = 2;
    BlockSpec block;
    block.title = "Sub";
    block.span = 4;
    block.darkSurface = true;
    block.controls = { knob ("osc1-level"), knob ("osc1-pan") };
    block.groups = { { "ONE", 0, 0, 0, false, nullptr, "sub-on" } };
    spec.blocks.push_back (block);
    Section section (state(), spec, 6);
    section.setSize (224, 144);

    const auto card = section.cardBounds (0);
    EXPECT_EQ (section.tabPowerBounds (0), juce::Rectangle<int> (card.getX() + 8, card.getY() + 6, 12, 12));
    // The lamp takes 20 pixels on the left, so 188 remain for two knobs. Half of that is 94, which
    // puts the second knob at 4 + 20 + 94 + 2 = 120.
    const auto W = 224 - 8 - 20 - 8;
    EXPECT_EQ (section.getBlocks()[0].controls[0]->getX(), 4 + 20 + 2);
    EXPECT_EQ (section.getBlocks()[0].controls[1]->getX(), 4 + 20 + W / 2 + 2);
    EXPECT_EQ (section.getBlocks()[0].controls[0]->getHeight(), 60); // knobs stop at 60
}

TEST_F (SectionTest, LampClickWritesTheParameterAsOneGestureWithAPressPulse)
{
    auto section = filterNoise();
    test::HostRecorder host (*processor);
    auto& power = param ("filter-on");
    ASSERT_GE (power.getValue(), 0.5f);

    double now = 1000.0;
    // The lambda holds now by reference, so adding to it below moves the section's time.
    section->clock = [&now] { return now; };
    test::click (*section, section->blockPowerBounds (0).getCentre());
    EXPECT_LT (power.getValue(), 0.5f);
    EXPECT_EQ (host.lastValueOf (power), 0.0f);
    EXPECT_TRUE (host.hadGestureOn (power));
    EXPECT_TRUE (isOff (*section->getBlocks()[0].controls[0]));
    EXPECT_EQ (section->getPressTarget(), 0);
    EXPECT_FLOAT_EQ (section->getPressLevel(), 1.0f);

    // The pulse is down to half after 100 ms and gone after 200, when the target returns to -2,
    // the value for no pulse.
    now += 100.0;
    section->advanceTo (now);
    EXPECT_NEAR (section->getPressLevel(), 0.5f, 1e-5f);
    now += 100.0;
    section->advanceTo (now);
    EXPECT_EQ (section->getPressLevel(), 0.0f);
    EXPECT_EQ (section->getPressTarget(), -2);

    // The captioned tab power toggles its own parameter, without a pulse.
    section->selectTab (1, 3);
    // On tab 0 this block's tab power has empty bounds, so tab 3 must be selected before the click
    // below can find the button.
    auto& noise = param ("noise-on");
    const auto before = noise.getValue();
    host.clear();
    test::click (*section, section->tabPowerBounds (1).getCentre());
    EXPECT_NE (noise.getValue() >= 0.5f, before >= 0.5f);
    EXPECT_TRUE (host.hadGestureOn (noise));
    EXPECT_EQ (section->getPressTarget(), -2);
}

TEST_F (SectionTest, PressingAControlOfAnOffBlockBlinksItsLamp)
{
    auto section = filterNoise();
    double now = 0.0;
    section->clock = [&now] { return now; };

    auto& control = *section->getBlocks()[0].controls[0];
    control.onPress();
    EXPECT_EQ (section->getFlashLevel(), 0.0f); // powered on: nothing

    param ("filter-on").setValueNotifyingHost (0.0f);
    control.onPress();
    EXPECT_EQ (section->getFlashTarget(), 0);
    EXPECT_FLOAT_EQ (section->getFlashLevel(), 1.0f);

    // Two blinks while the level falls over 800 ms: the lamp colour reaches the accent at 1/4
    // and 3/4 and is back at the start colour at 1/2.
    const auto base = juce::Colour (0xff000000);
    const auto accent = surfaceInks (section.get(), false).accent;
    // Each tick counts at most 100 ms.
    for (auto mix : { 1.0f, 0.0f, 1.0f })
    {
        // Two steps of 100 ms are a quarter of the 800, so the colours are read at 200, 400 and
        // 600 ms. A single step of 200 would count as 100.
        section->advanceTo (now += 100.0);
        section->advanceTo (now += 100.0);
        EXPECT_TRUE (test::coloursNear (section->flashColour (base), base.interpolatedWith (accent, mix), 2)) << now;
    }
    // The jump of 1000 ms counts as 100 and brings the flash to 700 ms; the last step completes
    // the 800 and ends it.
    section->advanceTo (now += 1000.0);
    section->advanceTo (now += 100.0);
    EXPECT_EQ (section->getFlashLevel(), 0.0f);
    EXPECT_EQ (section->flashColour (base), base);
}

TEST_F (SectionTest, HoverOverLampsShowsTheHandAndExitClearsIt)
{
    auto section = filterNoise();
    section->mouseMove (test::mouseAt (*section, section->blockPowerBounds (2).getCentre()));
    EXPECT_EQ (section->getHoveredBlockPower(), 2);
    EXPECT_EQ (section->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // This point lies below the 16-pixel strip and so off the lamps, which brings back -1 and the
    // normal cursor.
    section->mouseMove (test::mouseAt (*section, { 30, 60 }));
    EXPECT_EQ (section->getHoveredBlockPower(), -1);
    EXPECT_EQ (section->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    section->mouseMove (test::mouseAt (*section, section->blockPowerBounds (0).getCentre()));
    section->mouseExit (test::mouseAt (*section, { -1, -1 }));
    EXPECT_EQ (section->getHoveredBlockPower(), -1);
    EXPECT_EQ (section->getHoveredTabPower(), -1);
}

TEST_F (SectionTest, PowerLayoutSelfCheckIsEmptyForTheStandingRack)
{
    for (const auto& spec : buildStandingRackSpec().sections)
    {
        Section section (state(), spec, 6);
        section.setSize (1012, section.preferredHeight());
        EXPECT_EQ (section.powerLayoutReport(), juce::String()) << spec.id;
    }

    // The check restores every toggle and never writes a parameter.
    auto section = filterNoise();
    test::HostRecorder host (*processor);
    const auto on = section->getBlocks()[0].powerButton->getToggleState();
    section->powerLayoutReport();
    EXPECT_EQ (section->getBlocks()[0].powerButton->getToggleState(), on);
    EXPECT_TRUE (host.changes.empty());
}

TEST_F (SectionTest, NoteMovedFormat)
{
    juce::String report;
    audit::noteMoved (report, "header", { 0, 0, 10, 16 }, { 0, 0, 10, 16 });
    // Equal rectangles add nothing. Different ones append the name and both sets of x, y, width
    // and height, with a separator once the report has text.
    EXPECT_EQ (report, juce::String());
    audit::noteMoved (report, "header", { 0, 0, 10, 16 }, { 0, 2, 10, 16 });
    audit::noteMoved (report, "block 1 strip", { 1, 2, 3, 4 }, { 1, 2, 3, 5 });
    EXPECT_EQ (report, "header moved: 0 0 10 16 -> 0 2 10 16; block 1 strip moved: 1 2 3 4 -> 1 2 3 5");
}

TEST_F (SectionTest, MissingPowerParameterMeansAlwaysOn)
{
    auto spec = plainSection (1, 2, 2);
    // Neither id names a parameter. The block then gets no lamp and its controls stay undimmed, so
    // an unknown id cannot leave a block stuck in the off state.
    spec.blocks[0].powerId = "no-such-switch";
    spec.powerId = "no-such-power";
    Section section (state(), spec, 6);
    section.setSize (200, 80);
    EXPECT_TRUE (section.blockPowerBounds (0).isEmpty());
    EXPECT_TRUE (section.ownedParameterIds().isEmpty());
    EXPECT_FALSE (isOff (*section.getBlocks()[0].controls[0]));
    EXPECT_TRUE (section.cardBounds (0).isEmpty());
    EXPECT_TRUE (section.blockBounds (-1).isEmpty());
}

// The front's height counts its rows in the same four columns the layout puts them in beside
// the oscillator display.
TEST_F (SectionTest, DisplaySectionHeightMatchesItsFrontLayout)
{
    SectionSpec spec;
    spec.id = "osc1";
    spec.title = "Osc 1";
    spec.powerId = "osc1-on";
    spec.display.waveId = "osc1-wave";
    for (auto* id : { "osc1-level", "osc1-pan", "osc1-phase", "osc2-level", "osc2-pan" })
        spec.frontControls.push_back (knob (id));
    Section section (state(), spec, 6);
    // 172 is the strip of 16, then 28, the display's 96 and another 32. Five knobs in four columns
    // need two rows. Counted in the section's six columns they would need one, and the fifth knob
    // would hang 64 pixels below the section.
    EXPECT_EQ (section.preferredHeight(), 172 + 2 * 64);
    section.setSize (336, section.preferredHeight());
    auto& last = *section.getFront().frontControls.back();
    // The fifth knob opens the second row at x 112, where the four columns begin. Its bottom, 236
    // + 64 = 300, is exactly the section's height.
    EXPECT_EQ (last.getBounds(), juce::Rectangle<int> (112, 16 + 28 + 96 + 32 + 64, 56, 64));
    EXPECT_LE (last.getBottom(), section.getHeight());

    EXPECT_TRUE (section.ownedParameterIds().contains ("osc1-on"));
    EXPECT_EQ (section.frontPowerBounds(), juce::Rectangle<int> (336 - 20, 2, 12, 12));
    EXPECT_EQ (section.powerLayoutReport(), juce::String());

    // Its power dims the whole section.
    param ("osc1-on").setValueNotifyingHost (0.0f);
    EXPECT_TRUE (isModuleOff (section.getFront().frontControls[0].get()));
}

TEST_F (SectionTest, PaintsPanelCardsAndDividers)
{
    auto section = filterNoise (1012, 144);
    const auto image = test::snapshotOf (*section);

    // Panel fill between the strip title and the lamp, off the panel surfaces.
    const auto strip = section->blockStripBounds (0);
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (strip.getCentreX(), 3), panelFillColour()));
    // The divider before the second strip, in the outline colour.
    const auto r = section->blockBounds (2);
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (r.getX() - 1, 72), palette.outline));
    // The dark card's outline at its left edge, half-way down.
    const auto card = section->blockBounds (1);
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (card.getX() + 4, 18 + 40), palette.outline, 24));
}
} // namespace
} // namespace vantorel
