/*
 * Paints field frames and checks the returned text area and ink as well as the pixels. The first
 * test paints straight into an image without an owner; the second nests an owner two levels below
 * a page and switches style flags on different levels, to show which flags are read from the owner
 * alone and which are also found on its ancestors.
 */
#include "ui/toolkit/FieldFrame.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
using FieldFrameTest = test::ToolkitTest;

// A page with one field owner in it, painting the owner's field frame.
struct FieldOwner : juce::Component
{
    void paint (juce::Graphics& g) override { frame = paintFieldFrame (g, this, field, muted); }

    juce::Rectangle<float> field { 10.0f, 10.0f, 60.0f, 20.0f };
    bool muted = false;
    FieldFrame frame;
};

TEST_F (FieldFrameTest, TextAreaAndInkWithoutAnOwner)
{
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (image);
    const auto frame = paintFieldFrame (g, nullptr, { 0.0f, 0.0f, 50.0f, 20.0f }, false);
    // The text area is inset by 11 at the left and right and by 5.2 at the top and bottom: 50 - 22
    // = 28 wide and 20 - 10.4 = 9.6 high.
    EXPECT_FLOAT_EQ (frame.textArea.getX(), 11.0f);
    EXPECT_FLOAT_EQ (frame.textArea.getY(), 5.2f);
    EXPECT_FLOAT_EQ (frame.textArea.getWidth(), 28.0f);
    EXPECT_NEAR (frame.textArea.getHeight(), 9.6f, 1e-5f);
    EXPECT_EQ (frame.ink, withAlpha255 (palette.text, 230));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (25, 10), palette.entryFill));

    const auto muted = paintFieldFrame (g, nullptr, { 0.0f, 0.0f, 50.0f, 20.0f }, true);
    EXPECT_EQ (muted.ink, palette.textMuted);
}

TEST_F (FieldFrameTest, FlushSidesOnlyOnTheOwnerAndFlatFieldsFromAnyAncestor)
{
    test::Backdrop page (juce::Colours::black, 100, 40);
    juce::Component middle;
    middle.setBounds (page.getLocalBounds());
    page.addAndMakeVisible (middle);
    FieldOwner owner;
    owner.setBounds (page.getLocalBounds());
    middle.addAndMakeVisible (owner);

    // Flush sides on an ancestor only: the inset field, so the left edge stays black.
    setStyleFlag (middle, styleKeys::flushSides, true);
    // The field spans x from 10 to 70, so the pixel at x = 3 is coloured only when the fill
    // reaches the owner's edge, while x = 40 lies inside the field either way.
    EXPECT_TRUE (test::coloursNear (page.pixel (3, 20), juce::Colours::black));
    EXPECT_TRUE (test::coloursNear (page.pixel (40, 20), palette.entryFill));

    setStyleFlag (owner, styleKeys::flushSides, true);
    EXPECT_TRUE (test::coloursNear (page.pixel (3, 20), flatFieldFill (&owner)));

    // The owner's own flag has to go first, or the left edge would stay filled. The flag on
    // `middle` is still set and again has no effect.
    setStyleFlag (owner, styleKeys::flushSides, false);
    // The page is the owner's grandparent, so this flag is found further up than the direct
    // parent.
    setStyleFlag (page, styleKeys::flatFields, true);
    EXPECT_TRUE (test::coloursNear (page.pixel (40, 20), cardFillColour()));
    EXPECT_TRUE (test::coloursNear (page.pixel (3, 20), juce::Colours::black));
}
} // namespace
} // namespace vantorel
