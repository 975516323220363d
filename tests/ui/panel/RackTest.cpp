#include "ui/panel/Rack.h"

#include "PanelTestSupport.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ToolkitTestSupport.h"

namespace vantorel
{
namespace
{
class RackTest : public test::PanelTest
{
protected:
    // A block section of the given height class (rows of 64 + 16) and placement wishes.
    static SectionSpec block (const char* id, int rows, int column = -1, bool fullWidth = false)
    {
        SectionSpec spec;
        spec.id = id;
        spec.rows = rows;
        spec.column = column;
        spec.fullWidth = fullWidth;
        BlockSpec b;
        b.span = 2;
        spec.blocks.push_back (b);
        return spec;
    }

    static int heightOf (int rows) { return rows * 64 + 16; }

    std::unique_ptr<Rack> rackOf (std::vector<SectionSpec> sections, int width, int height = 600, int columns = 3)
    {
        RackSpec spec;
        spec.sections = std::move (sections);
        auto rack = std::make_unique<Rack> (state(), spec, columns, 6);
        rack->setBounds (2, 0, width, height); // x 2: the grid starts at the rack's own left edge
        return rack;
    }
};

TEST_F (RackTest, ColumnWidthFollowsTheGrid)
{
    EXPECT_EQ (rackOf ({ block ("a", 1) }, 1012)->getColumnWidth(), 336);
    // Narrower than one unit: laid out as 56 wide, one unit per column.
    auto narrow = rackOf ({ block ("a", 1), block ("b", 1) }, 30);
    EXPECT_EQ (narrow->getColumnWidth(), 56);
    EXPECT_EQ (narrow->getContent().getWidth(), 56);
}

TEST_F (RackTest, SectionsGoToTheShortestOrThePreferredColumn)
{
    auto rack = rackOf ({ block ("a", 2), block ("b", 1), block ("c", 1), block ("d", 1, 5), block ("e", 1) }, 1012);
    const auto& s = rack->getSections();
    const auto& x = rack->getColumnX();
    ASSERT_EQ (x.size(), 3u);
    EXPECT_EQ (x[0], 0);
    EXPECT_EQ (x[1], 338);
    EXPECT_EQ (x[2], 676);

    // d asks for column 5 and is placed first, in column 2; then a, b, c, e fill the shortest.
    EXPECT_EQ (s[3]->getBounds().getTopLeft(), juce::Point<int> (676, 0));
    EXPECT_EQ (s[0]->getBounds().getTopLeft(), juce::Point<int> (0, 0));
    EXPECT_EQ (s[1]->getBounds().getTopLeft(), juce::Point<int> (338, 0));
    EXPECT_EQ (s[2]->getBounds().getTopLeft(), juce::Point<int> (338, heightOf (1)));
    EXPECT_EQ (s[4]->getBounds().getTopLeft(), juce::Point<int> (676, heightOf (1)));
    EXPECT_EQ (s[0]->getWidth(), 336);
    EXPECT_EQ (s[0]->getGridX(), 0);
    EXPECT_EQ (s[1]->getGridX(), 338);

    // Stacked sections get a divider above; the first of each column none.
    const auto& dividers = rack->getDividers();
    EXPECT_EQ (dividers.size(), 2u);
    EXPECT_EQ (dividers[0], juce::Rectangle<int> (338, heightOf (1) - 1, 336, 1));
    EXPECT_EQ (rack->getColumnBottoms(), (std::vector<int> { heightOf (2), 2 * heightOf (1), 2 * heightOf (1) }));
}

TEST_F (RackTest, LastColumnTakesTheRestAndFullWidthGoesBelow)
{
    auto rack = rackOf ({ block ("a", 1), block ("wide", 1, -1, true), block ("b", 2), block ("c", 1), block ("d", 1) },
                        1100);
    const auto& s = rack->getSections();
    // Columns of 336 (18 units / 3 = 6); the last one reaches the right edge.
    EXPECT_EQ (s[3]->getX(), 676);
    EXPECT_EQ (s[3]->getWidth(), 1100 - 676);
    EXPECT_EQ (s[0]->getWidth(), 336);
    // d stacks under a in column 0 (the shortest after b and c).
    EXPECT_EQ (s[4]->getBounds().getTopLeft(), juce::Point<int> (0, heightOf (1)));
    // The full-width section starts under the tallest column (a and d: 160), across the whole
    // width.
    EXPECT_EQ (s[1]->getBounds(), juce::Rectangle<int> (0, 2 * heightOf (1), 1100, heightOf (1)));
    EXPECT_EQ (rack->getContent().getHeight(), 3 * heightOf (1));
    EXPECT_EQ (rack->getDividers().back(), juce::Rectangle<int> (0, 2 * heightOf (1) - 1, 1100, 1));
}

TEST_F (RackTest, StandingSurfaceContentCoversTheViewport)
{
    RackSpec spec;
    spec.sections = { block ("a", 1) };
    Rack rack (state(), spec, 3, 6);
    setStyleFlag (rack, styleKeys::standingSurface, true);
    rack.setBounds (2, 0, 1012, 500);
    EXPECT_EQ (rack.getContent().getHeight(), 500);
}

TEST_F (RackTest, StandingRackShowsEverySectionAndPaints)
{
    auto rack = rackOf (buildStandingRackSpec().sections, 1012, 700);
    for (const auto& section : rack->getSections())
    {
        EXPECT_TRUE (section->isVisible());
        EXPECT_GT (section->getHeight(), 0) << section->id;
        EXPECT_EQ (section->powerLayoutReport(), juce::String()) << section->id;
        if (auto* display = section->getFront().waterfall.get())
        {
            display->showingTest = [] { return true; };
            display->onFrame();
            EXPECT_GE (display->getShownWave(), 0);
        }
    }

    const auto image = rack->getContent().createComponentSnapshot (rack->getContent().getLocalBounds(), true, 1.0f);
    if (const auto* path = std::getenv ("VANTOREL_RACK_PNG"))
    {
        juce::FileOutputStream out { juce::File (path) };
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // The column divider between columns 0 and 1, in the outline at the divider alpha over the
    // section's panel fill.
    const auto& x = rack->getColumnX();
    const auto y = std::min (rack->getColumnBottoms()[0], rack->getColumnBottoms()[1]) / 2;
    const auto expected = panelFillColour().overlaidWith (withAlphaFraction (palette.outline, themeMetrics.dividerAlpha));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (x[1] - 1, y), expected, 2));
}
} // namespace
} // namespace vantorel
