/*
 * Drives one SelectionPanel through layout, scrolling, clicks, fading and painting without waiting
 * for real time. Tests open the panel through the fixture, whose callbacks record picks and count
 * dismissals, then call settle() to push the animation past its end before measuring or clicking.
 * A pick is reported at the click, the dismissal only once the fade has finished, so the order of
 * click, check and settle() matters. A test that shows the panel twice must dismiss and settle in
 * between, because show() is refused until the fade is over.
 */
#include "ui/toolkit/SelectionPanel.h"

#include "ControlTestSupport.h"
#include "ToolkitTestSupport.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
namespace
{
using Group = SelectionPanel::Group;

juce::StringArray numberedItems (int count, const juce::String& stem = "Item ")
{
    juce::StringArray items;
    for (int i = 0; i < count; ++i)
        items.add (stem + juce::String (i + 1));
    return items;
}

class SelectionPanelTest : public test::ToolkitTest
{
protected:
    void SetUp() override
    {
        test::ToolkitTest::SetUp();
        panel.setBounds (0, 0, 1016, 736);
    }

    // Opens the panel with callbacks that write to picks and dismissals. Nothing is settled here,
    // so the panel is still at the start of its animation on return.
    void open (std::vector<Group> groups, bool grouped = false, juce::Rectangle<int> anchor = { 100, 100, 80, 20 },
               juce::String current = {})
    {
        panel.show (anchor, grouped, "TITLE", std::move (groups), current, [this] (int i) { picks.push_back (i); },
                    [this] { ++dismissals; }, palette.controlFill, popupHighlight);
    }

    // Runs the animation well past its end.
    void settle()
    {
        // Taking the later of the two clocks keeps the time moving forward: a second settle()
        // straight after the first still lands 1000 ms beyond it, although hardly any real time
        // has passed.
        clock = std::max (clock, juce::Time::getMillisecondCounterHiRes()) + 1000.0;
        panel.advanceTo (clock);
    }

    // The index counts the items now on show, so it depends on the scroll position and the current
    // group, unlike the flat index that lands in picks.
    void clickItem (int visibleIndex)
    {
        test::click (panel, panel.itemBounds (visibleIndex).getCentre());
    }

    SelectionPanel panel;
    std::vector<int> picks;
    int dismissals = 0;
    double clock = 0.0;
};

TEST_F (SelectionPanelTest, IsTheProcessWideInstanceOnlyWhileItLives)
{
    EXPECT_EQ (SelectionPanel::instance, &panel);
    {
        SelectionPanel later;
        EXPECT_EQ (SelectionPanel::instance, &later);
    }
    // The later panel took the pointer over, and its end clears it rather than handing it back to
    // the fixture's panel, which is still alive.
    EXPECT_EQ (SelectionPanel::instance, nullptr);
}

TEST_F (SelectionPanelTest, PlainLayoutUsesOneColumnUpToEightItemsThenTwo)
{
    open ({ { {}, numberedItems (8), {} } });
    settle();
    EXPECT_EQ (panel.itemColumns(), 1);
    // Rows are 18 pixels high with 8 pixels around them: 8 * 18 + 8 = 152. Nine items in two
    // columns need 5 rows, hence 5 * 18 + 8 = 98 below. A column is as wide as the anchor, so the
    // width goes from 80 to 160.
    EXPECT_EQ (panel.panelBounds(), juce::Rectangle<float> (100, 100, 80, 152));
    panel.dismiss();
    settle();

    open ({ { {}, numberedItems (9), {} } });
    settle();
    EXPECT_EQ (panel.itemColumns(), 2);
    EXPECT_EQ (panel.visibleRows(), 5);
    EXPECT_EQ (panel.panelBounds(), juce::Rectangle<float> (100, 100, 160, 98));
}

TEST_F (SelectionPanelTest, LongListsScrollOneItemPerWheelEvent)
{
    open ({ { {}, numberedItems (40), {} } });
    settle();
    EXPECT_EQ (panel.visibleRows(), 18);
    // Two columns of 18 rows show 36 of the 40 items, which leaves 4 as the furthest scroll
    // position.
    EXPECT_EQ (panel.capacity(), 36);

    const auto wheel = [this] (float dy) {
        juce::MouseWheelDetails details { 0.0f, dy, false, false, false };
        panel.mouseWheelMove (test::mouseAt (panel, { 120, 120 }), details);
    };
    // The size of the movement does not count, only its sign: -3.0 moves by one item. The ten
    // small events that follow would reach 11 but stop at the limit of 4, and a zero delta moves
    // nothing.
    wheel (-3.0f);
    EXPECT_EQ (panel.scrollPosition(), 1);
    for (int i = 0; i < 10; ++i)
        wheel (-0.1f);
    EXPECT_EQ (panel.scrollPosition(), 4);
    wheel (1.0f);
    EXPECT_EQ (panel.scrollPosition(), 3);
    wheel (0.0f);
    EXPECT_EQ (panel.scrollPosition(), 3);
}

TEST_F (SelectionPanelTest, GroupedWidthFollowsTheRequestedColumnsOnce)
{
    // The request is used up by the next show(): the second one sets no column count and comes out
    // at 250 instead of 428.
    panel.requestedColumns = 3;
    open ({ { "A", numberedItems (4), {} }, { "B", numberedItems (3), {} } }, true);
    settle();
    EXPECT_EQ (panel.panelBounds().getWidth(), 428.0f);
    panel.dismiss();
    settle();

    open ({ { "A", numberedItems (4), {} } }, true);
    settle();
    EXPECT_EQ (panel.panelBounds().getWidth(), 250.0f);
}

TEST_F (SelectionPanelTest, NearTheEdgesItAlignsWithTheAnchorInstead)
{
    // Two columns of the anchor's 60 pixels from x 950 would end at 1070, past the 1016 wide
    // parent area, and 98 pixels down from y 700 would end at 798, past 736. Both directions
    // therefore flip to the anchor's far edges.
    open ({ { {}, numberedItems (9), {} } }, false, { 950, 700, 60, 20 });
    settle();
    const auto b = panel.panelBounds();
    EXPECT_EQ (b.getRight(), 1010.0f); // right-aligned with the anchor: 120 wide
    EXPECT_EQ (b.getBottom(), 720.0f); // opens upwards, bottom-aligned

    panel.dismiss();
    settle();
    // Right-aligning with an anchor that ends at x 3000 cannot fit either, so the left edge is
    // held at 4 or more.
    open ({ { {}, numberedItems (9), {} } }, false, { 1000, 100, 2000, 20 });
    settle();
    EXPECT_GE (panel.panelBounds().getX(), 4.0f);
}

TEST_F (SelectionPanelTest, GrowsOutOfTheAnchor)
{
    // No settle() here: the first frame has to equal the anchor itself, and the painted area may
    // exceed its width by 4 pixels at most.
    open ({ { {}, numberedItems (4), {} } });
    EXPECT_EQ (panel.panelBounds(), juce::Rectangle<float> (100, 100, 80, 20));
    EXPECT_FALSE (panel.lastPaintedArea().isEmpty());
    EXPECT_LE (panel.lastPaintedArea().getWidth(), 84);
}

TEST_F (SelectionPanelTest, AClickWhileOpeningClosesWithoutAPick)
{
    open ({ { {}, numberedItems (4), {} } });
    // The point lies where the first item will be, yet it must not count as a pick before the
    // panel has finished opening.
    test::click (panel, { 110, 110 });
    EXPECT_TRUE (panel.isClosing());
    settle();
    EXPECT_TRUE (picks.empty());
    EXPECT_EQ (dismissals, 1);
    EXPECT_FALSE (panel.isOpen());
}

TEST_F (SelectionPanelTest, PicksReportFlatIndicesAcrossGroups)
{
    open ({ { "A", numberedItems (5), {} }, { "B", numberedItems (7), {} }, { "C", numberedItems (3), {} } }, true);
    settle();

    test::click (panel, panel.groupRowBounds (2).getCentre());
    EXPECT_EQ (panel.currentGroupIndex(), 2);
    EXPECT_TRUE (panel.isOpen() && !panel.isClosing());

    clickItem (1);
    ASSERT_EQ (picks.size(), 1u);
    // The groups before C hold 5 and 7 items, so its second item is 5 + 7 + 1 = 13.
    EXPECT_EQ (picks[0], 13);
    EXPECT_TRUE (panel.isClosing());
    EXPECT_EQ (dismissals, 0);
    settle();
    EXPECT_EQ (dismissals, 1);
}

TEST_F (SelectionPanelTest, TheCurrentTextChoosesTheFirstGroupShown)
{
    open ({ { "A", numberedItems (3, "a"), {} }, { "B", numberedItems (3, "b"), {} } }, true, { 100, 100, 80, 20 }, "b2");
    EXPECT_EQ (panel.currentGroupIndex(), 1);
}

TEST_F (SelectionPanelTest, DisabledItemsAndOutsideClicks)
{
    open ({ { {}, numberedItems (4), { true, false } } });
    settle();
    clickItem (1);
    EXPECT_TRUE (picks.empty());
    EXPECT_TRUE (panel.isOpen() && !panel.isClosing());
    EXPECT_TRUE (panel.isItemEnabled (3)); // beyond the flags: enabled

    test::click (panel, { 900, 600 });
    EXPECT_TRUE (panel.isClosing());
    EXPECT_TRUE (picks.empty());
}

TEST_F (SelectionPanelTest, ShowIsRefusedWhileOpenOrFadingAndWithoutGroups)
{
    open ({});
    EXPECT_FALSE (panel.isOpen());

    open ({ { {}, numberedItems (4), {} } });
    settle();
    clickItem (0);
    int laterPicks = 0;
    // The panel is still fading after the pick. This call brings an empty dismissal callback, so
    // had it replaced the first one, dismissals would stay at 0.
    panel.show ({ 0, 0, 10, 10 }, false, {}, { { {}, numberedItems (2), {} } }, {}, [&laterPicks] (int) { ++laterPicks; },
                {}, palette.controlFill, popupHighlight);
    settle();
    EXPECT_EQ (dismissals, 1); // the first show's dismissal, not replaced
    EXPECT_FALSE (panel.isOpen());
    EXPECT_EQ (laterPicks, 0);
}

TEST_F (SelectionPanelTest, ForgettingTheRequesterDropsItsCallbacks)
{
    juce::Component requester;
    panel.show ({ 100, 100, 80, 20 }, false, {}, { { {}, numberedItems (4), {} } }, {},
                [this] (int i) { picks.push_back (i); }, [this] { ++dismissals; }, palette.controlFill, popupHighlight,
                &requester);
    settle();
    EXPECT_TRUE (panel.isShownFor (&requester));
    // Forgetting closes the panel too, but the callbacks are gone before the fade ends, so even
    // the dismissal goes unreported.
    panel.forget (&requester);
    EXPECT_TRUE (panel.isClosing());
    settle();
    EXPECT_EQ (dismissals, 0);
    EXPECT_TRUE (picks.empty());
}

TEST_F (SelectionPanelTest, PaintsNothingWhileClosedAndItsFillWhileOpen)
{
    // The panel becomes a child of this local page, which is destroyed first; a JUCE component
    // detaches its children without deleting them, so the fixture still owns the panel.
    test::Backdrop page (juce::Colours::black, 400, 300);
    panel.setBounds (page.getLocalBounds());
    page.addAndMakeVisible (panel);
    EXPECT_TRUE (test::coloursNear (page.pixel (150, 150), juce::Colours::black));

    open ({ { {}, numberedItems (8), {} } });
    settle();
    // Inside the panel, right of the item texts.
    EXPECT_TRUE (test::coloursNear (page.pixel (176, 240), palette.controlFill));
}
} // namespace
} // namespace vantorel
