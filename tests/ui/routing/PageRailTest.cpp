/*
 * Checks how the page rail selects, shows and lays out its pages, using empty pages so that the
 * rail itself is what is tested. fill hands the pages over and sizes the rail, so it comes first
 * in each test. Clicks go through the rail's own mouse handlers as press, drag and release, and
 * the release decides the selection.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/PageRail.h"

namespace vantorel
{
namespace
{
struct EmptyPage : RoutingPage
{
    using RoutingPage::RoutingPage;
    void layoutItems (juce::Rectangle<float>) override {}
};

struct RailFixture : test::RoutingTest
{
    void fill (int count)
    {
        std::vector<std::unique_ptr<RoutingPage>> pages;
        juce::StringArray titles;
        for (int i = 0; i < count; ++i)
        {
            pages.push_back (std::make_unique<EmptyPage> (*processor));
            titles.add ("PAGE " + juce::String (i));
        }
        rail.setPages (std::move (pages), titles);
        // A second fill repeats the same size, for which JUCE sends no resized(), leaving the
        // layout of the new pages to setPages.
        rail.setSize (500, 300);
    }

    void clickRail (juce::Point<float> down, juce::Point<float> up)
    {
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        rail.mouseDown (test::mouseEventAt (rail, down));
        rail.mouseDrag (test::mouseEventAt (rail, up, held, down));
        rail.mouseUp (test::mouseEventAt (rail, up, {}, down));
    }

    PageRail rail;
};

TEST_F (RailFixture, OnePageFillsTheRailWithoutButtons)
{
    fill (1);
    EXPECT_EQ (rail.railWidth(), 0);
    EXPECT_EQ (rail.buttonAt ({ 10.0f, 10.0f }), -1);
    EXPECT_TRUE (rail.buttonBounds (0).isEmpty());
    EXPECT_EQ (rail.getPage (0)->getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_TRUE (rail.getPage (0)->isVisible());
}

// Opaque, the rail is where a repaint of a page's moving routes starts: the editor behind it is
// not painted again, so the rail must cover every pixel itself, with one page or with buttons.
TEST_F (RailFixture, AnOpaqueRailCoversEveryPixel)
{
    for (const int count : {1, 3})
    {
        fill (count);
        ASSERT_TRUE (rail.isOpaque()) << count;
        juce::Image image (juce::Image::ARGB, rail.getWidth(), rail.getHeight(), true);
        {
            // The image starts fully transparent, so an unpainted pixel keeps an alpha below 255.
            // The inner scope ends the Graphics before the pixels are read.
            juce::Graphics g (image);
            rail.paintEntireComponent (g, false);
        }
        int open = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                open += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
        EXPECT_EQ (open, 0) << count;
    }
}

TEST_F (RailFixture, ButtonsSelectOnReleaseInside)
{
    fill (3);
    EXPECT_EQ (rail.railWidth(), 56);
    // The right edge is exclusive: 55.9 hits, 56 does not. y = 52 is already the last button and y
    // = 78 is past it, which fits three buttons of 26 px.
    EXPECT_EQ (rail.buttonAt ({ 55.9f, 52.0f }), 2);
    EXPECT_EQ (rail.buttonAt ({ 56.0f, 52.0f }), -1);
    EXPECT_EQ (rail.buttonAt ({ 10.0f, 78.0f }), -1);
    EXPECT_TRUE (rail.getPage (0)->isVisible());
    EXPECT_FALSE (rail.getPage (1)->isVisible());

    clickRail ({ 20.0f, 30.0f }, { 200.0f, 30.0f }); // released outside
    EXPECT_EQ (rail.getSelectedPage(), 0);

    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    rail.mouseDown (test::mouseEventAt (rail, { 20.0f, 30.0f }));
    rail.mouseDrag (test::mouseEventAt (rail, { 200.0f, 30.0f }, held, { 20.0f, 30.0f }));
    // Coming back to the pressed button before the release arms it again, so leaving it does not
    // cancel the click for good.
    rail.mouseDrag (test::mouseEventAt (rail, { 30.0f, 40.0f }, held, { 20.0f, 30.0f }));
    rail.mouseUp (test::mouseEventAt (rail, { 30.0f, 40.0f }, {}, { 20.0f, 30.0f }));
    EXPECT_EQ (rail.getSelectedPage(), 1);
    EXPECT_TRUE (rail.getPage (1)->isVisible());
    EXPECT_FALSE (rail.getPage (0)->isVisible());

    clickRail ({ 20.0f, 30.0f }, { 20.0f, 30.0f }); // the shown page again
    EXPECT_EQ (rail.getSelectedPage(), 1);

    // Indices out of range are ignored, not clamped: clamping would have moved the selection to 2
    // or 0.
    rail.selectPage (7);
    rail.selectPage (-1);
    EXPECT_EQ (rail.getSelectedPage(), 1);
}

TEST_F (RailFixture, ResizingLaysOutHiddenPagesToo)
{
    fill (2);
    rail.setSize (600, 250);
    // The 56 px strip leaves 600 - 56 = 544 px. Page 1 is hidden and still gets these bounds.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (rail.getPage (i)->getBounds(), juce::Rectangle<int> (56, 0, 544, 250));

    const auto image = rail.createComponentSnapshot (rail.getLocalBounds());
    EXPECT_EQ (image.getHeight(), 250);
}
} // namespace
} // namespace vantorel
