/*
 * Checks the front of an oscillator section: how its extra controls are dealt onto pages, how
 * pages and display take turns in the same space, and where the parts land at a width of 336.
 * Tests build a section from a spec, give it its preferred height and then read bounds or switch
 * pages. Page 0 holds the cross-modulation matrix, so extra controls start on page 1, and a
 * current page of -1 means the display is showing. Most expected positions are written as sums of
 * the rows above them: 16, then 28 for the toolbar, then 96 for the display.
 */
#include "ui/panel/Section.h"

#include "PanelTestSupport.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/panel/CrossModMatrix.h"
#include "ui/toolkit/ControlTestSupport.h"

namespace vantorel
{
namespace
{
// Sections are locals of each test, so they are gone before TearDown() destroys the processor
// whose state they use.
class SectionFrontTest : public test::PanelTest
{
protected:
    // A display section with n extra knobs; each flag string marks a control 'a' attached, 's'
    // starting a page, '.' plain.
    SectionSpec displaySpec (const char* id, const juce::String& extras)
    {
        static const char* const ids[] = { "osc1-level", "osc1-pan", "osc1-phase", "osc1-split", "osc1-jitter" };
        SectionSpec spec;
        spec.id = id;
        spec.title = "Osc";
        spec.display.waveId = "osc1-wave";
        for (int i = 0; i < extras.length(); ++i)
        {
            // Ids repeat after five, since only the number and flags of the controls matter for
            // paging.
            auto s = knob (ids[i % 5]);
            s.inFieldRow = extras[i] == 'a';
            s.newPage = extras[i] == 's';
            spec.moreControls.push_back (s);
        }
        return spec;
    }

    static std::vector<int> pagesOf (Section& s) { return s.getFront().pageOfControl; }
};

// A page takes five unattached controls and the sixth opens the next page. Attached ones go to the
// page being filled: in ".aaaa....a." the five plain controls fill page 1, the attached one after
// them still joins it, and the last plain one moves to page 2.
TEST_F (SectionFrontTest, ExtraControlsFillPagesOfFive)
{
    struct Case
    {
        const char* extras;
        std::vector<int> pages;
    };
    const Case cases[] = {
        { "......", { 1, 1, 1, 1, 1, 2 } },
        { "s..", { 1, 1, 1 } },        // a first control that starts a page finds it empty
        { "..s.", { 1, 1, 2, 2 } },    // the third starts page 2
        { ".aaaa....a.", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2 } }, // attached controls take no place
        { "s", { 1 } },
    };
    for (const auto& c : cases)
    {
        Section section (state(), displaySpec ("osc1", c.extras), 6);
        EXPECT_EQ (pagesOf (section), c.pages) << c.extras;
    }

    Section section (state(), displaySpec ("osc1", "......"), 6);
    section.setSize (336, section.preferredHeight());
    auto& front = section.getFront();
    // Two pages of controls plus the matrix page in front of them.
    ASSERT_EQ (front.pages.size(), 3u);
    EXPECT_EQ (front.pages[1]->getColumnControls().size(), 5u);
    EXPECT_EQ (front.pages[2]->getColumnControls().size(), 1u);
    EXPECT_EQ (front.pages[0]->getTitle(), "CROSS MOD");
    EXPECT_NE (dynamic_cast<CrossModMatrix*> (front.pages[0]->getBody()), nullptr);
    // The sixth control has to be a child of its page, so that it is shown and hidden together
    // with it.
    EXPECT_EQ (front.moreControls[5]->getParentComponent(), front.pages[2].get());
}

// Attached controls are centred in column slots of 52, 48 wide, which puts them at x = 8, 60 and
// 112. The slots are a quarter of the width even though this page has only two column controls.
TEST_F (SectionFrontTest, AttachedControlsSitUnderTheirColumns)
{
    Section section (state(), displaySpec ("osc1", "..aaa"), 6);
    section.setSize (336, section.preferredHeight());
    auto& page = *section.getFront().pages[1];
    ASSERT_EQ (page.getAttachedControls().size(), 3u);
    // W = 224 - 16 = 208 over 4 slots; the third attached control also sits under column 2.
    const auto columnX = [] (int i) { return 6 + 208 * i / 4; };
    for (int j = 0; j < 3; ++j)
    {
        const auto x = columnX (j) + (columnX (j + 1) - columnX (j) - 48) / 2;
        EXPECT_EQ (page.getAttachedControls()[(size_t) j]->getBounds(), juce::Rectangle<int> (x, 96 - 24, 48, 20)) << j;
    }
    EXPECT_EQ (page.getColumnControls()[1]->getBounds(), juce::Rectangle<int> (58, 18, 52, 60));

    Page lonely ("x");
    juce::Component small;
    lonely.setAttachedControls ({ &small });
    lonely.setSize (224, 96);
    EXPECT_TRUE (small.getBounds().isEmpty()); // no columns: not laid out
}

TEST_F (SectionFrontTest, PageButtonsNamesRowAndSwitching)
{
    // Eight controls that each start a page, plus the matrix page, give nine buttons, enough to
    // run past the five fixed names into the numbered ones.
    Section section (state(), displaySpec ("osc2", juce::String::repeatedString ("s", 8)), 6);
    section.setSize (336, section.preferredHeight());
    auto& front = section.getFront();
    ASSERT_EQ (front.pageButtons.size(), 9u);
    const char* const names[] = { "X-MOD", "TONE", "UNI", "PITCH", "MORPH", "PAGE 6", "PAGE 7", "PAGE 8", "PAGE 9" };
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (front.pageButtons[i]->getButtonText(), names[i]);
    // The buttons share 116 to 332, which leaves 4 on either side of the display's 112 to 336.
    EXPECT_EQ (front.pageButtons.front()->getX(), 116);
    EXPECT_EQ (front.pageButtons.back()->getRight(), 332);
    EXPECT_EQ (front.pageButtons[0]->getY(), 16 + 28 + 96 + 6);

    EXPECT_TRUE (front.waterfall->isVisible());
    front.pageButtons[2]->triggerClick();
    // The posted click takes effect only when the message loop runs, so the checks have to wait
    // for it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (section.getCurrentPage(), 2);
    EXPECT_FALSE (front.waterfall->isVisible());
    EXPECT_TRUE (front.pages[2]->isVisible());
    EXPECT_TRUE (front.pageButtons[2]->getToggleState());
    // A page covers exactly the display's area, which is why the display is hidden while a page is
    // open.
    EXPECT_EQ (front.pages[2]->getBounds(), front.waterfall->getBounds());

    section.togglePage (4); // another page's button switches directly
    EXPECT_FALSE (front.pages[2]->isVisible());
    EXPECT_TRUE (front.pages[4]->isVisible());
    EXPECT_FALSE (front.pageButtons[2]->getToggleState());
    section.togglePage (4); // its own button brings the display back
    EXPECT_EQ (section.getCurrentPage(), -1);
    EXPECT_TRUE (front.waterfall->isVisible());

    section.showPage (1);
    auto& page = *front.pages[1];
    const auto cross = page.closeBounds().getCentre();
    page.mouseMove (test::mouseAt (page, cross));
    EXPECT_TRUE (page.isCloseHovered());
    // The cross acts on the press, without waiting for the release.
    page.mouseDown (test::mouseAt (page, cross));
    EXPECT_EQ (section.getCurrentPage(), -1);
}

// For an id without a cross-modulation matrix the first page still exists, with no body, and
// paints a text instead. Three pages are there even without extra controls.
TEST_F (SectionFrontTest, AnUnknownOscillatorHasAnEmptyFirstPage)
{
    Section section (state(), displaySpec ("osc4", ""), 6);
    section.setSize (336, section.preferredHeight());
    auto& front = section.getFront();
    ASSERT_EQ (front.pages.size(), 3u);
    EXPECT_EQ (front.pages[0]->getBody(), nullptr);
    // Opened before painting, because pages are hidden while the display shows.
    section.showPage (0);

    juce::Image image (juce::Image::ARGB, 224, 96, true);
    {
        juce::Graphics g (image);
        front.pages[0]->paintEntireComponent (g, false);
    }
    // "EMPTY" in the middle of the card: some pixels there differ from the card fill.
    const auto fill = image.getPixelAt (20, 48);
    auto inked = 0;
    // Scans 44 pixels around the centre, x = 112, and compares them with a pixel further left in
    // the same row, so no theme colour or exact glyph shape is assumed.
    for (int x = 90; x < 134; ++x)
        inked += image.getPixelAt (x, 48) != fill ? 1 : 0;
    EXPECT_GT (inked, 3);
}

TEST_F (SectionFrontTest, OscillatorFrontPlacesItsDisplays)
{
    Section section (state(), buildOscillatorSpec (1), 6);
    section.setSize (336, section.preferredHeight());
    auto& front = section.getFront();
    ASSERT_NE (front.pitchField, nullptr);
    ASSERT_NE (front.morphField, nullptr);
    ASSERT_NE (front.faderStack, nullptr);
    // The left column is 112 wide, and toolbar and display take the 224 to its right. Pitch sits
    // beside the toolbar, morph starts at 16 + 28 = 44, and the cells begin below it at 70.
    EXPECT_EQ (front.pitchField->getBounds(), juce::Rectangle<int> (2, 18, 108, 24));
    EXPECT_EQ (front.toolbar->getBounds(), juce::Rectangle<int> (112, 16, 224, 28));
    EXPECT_EQ (front.morphField->getBounds(), juce::Rectangle<int> (0, 44, 112, 26));
    // The sends sit in cell 3, beside the display's second row.
    EXPECT_EQ (front.faderStack->getBounds(), juce::Rectangle<int> (56, 44 + 26 + 10, 56, 54));
    // Level takes cell 2; Pan, Phase and Pre-Mix share the last row.
    EXPECT_EQ (front.frontControls[0]->getBounds().getTopLeft(), juce::Point<int> (0, 44 + 26));
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ (front.frontControls[(size_t) k]->getBounds().getY(), 44 + 90) << k;
    // Three knobs share the two-cell width and must end flush with the column's right edge.
    EXPECT_EQ (front.frontControls[3]->getBounds().getRight(), 112);

    // Every extra control is on a page; the pages' titles are empty beyond the first.
    for (auto& control : front.moreControls)
        EXPECT_NE (dynamic_cast<Page*> (control->getParentComponent()), nullptr);
    EXPECT_EQ (front.pages[1]->getTitle(), "");
    EXPECT_TRUE (section.ownedParameterIds().contains ("osc1-on"));
}

TEST_F (SectionFrontTest, FrontRowOfFourKnobsAndAStepper)
{
    SectionSpec spec = displaySpec ("osc1", "");
    for (auto* id : { "osc1-level", "osc1-pan", "osc1-phase", "osc1-split" })
        spec.frontControls.push_back (knob (id));
    Section section (state(), spec, 6);
    // 172 is the top of the front row (16 + 28 + 96 + 32, the last for the page buttons), and one
    // row of cells adds 64.
    EXPECT_EQ (section.preferredHeight(), 172 + 64);
    section.setSize (336, section.preferredHeight());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (section.getFront().frontControls[(size_t) k]->getBounds(),
                   juce::Rectangle<int> (112 + 56 * k, 16 + 28 + 96 + 32, 56, 64));

    // A knob on a choice list shows a stepper and takes two cells: after two knobs it fills the
    // row, after three it starts the next. A stepper kind (layout class 2) takes one.
    for (const auto knobs : { 2, 3 })
    {
        SectionSpec stepped = displaySpec ("osc1", "");
        for (int k = 0; k < knobs; ++k)
            stepped.frontControls.push_back (knob ("osc1-level"));
        stepped.frontControls.push_back (knob ("osc1-unison", "Unison"));
        Section s (state(), stepped, 6);
        s.setSize (336, s.preferredHeight());
        const auto r = s.getFront().frontControls.back()->getBounds();
        const auto top = 16 + 28 + 96 + 32;
        if (knobs == 2)
            EXPECT_EQ (r, juce::Rectangle<int> (224, top, 112, 64));
        else
            EXPECT_EQ (r, juce::Rectangle<int> (112, top + 64, 112, 64));
    }
    SectionSpec one = displaySpec ("osc1", "");
    auto stepper = knob ("osc1-unison", "Unison");
    // Same parameter as above, but the explicit kind decides the width: one cell of 56 instead of
    // two.
    stepper.kind = ControlKind::Stepper;
    one.frontControls = { knob ("osc1-level"), stepper };
    Section s (state(), one, 6);
    s.setSize (336, s.preferredHeight());
    EXPECT_EQ (s.getFront().frontControls.back()->getBounds().getWidth(), 56);
}
} // namespace
} // namespace vantorel
