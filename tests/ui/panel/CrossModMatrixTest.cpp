/*
 * Exercises the cross-modulation matrix by geometry, by mouse and by painted pixels. A strip at
 * the bottom holds three zones, which cycle the source, set the depth and toggle the mode of the
 * one oscillator the matrix was built for. Clicks and drags go straight to the component, and the
 * results are read from the parameters or from its query methods. Oscillators count from 0 in the
 * component and from 1 in parameter ids and in the helpers here, so matrix 1 writes osc2.
 */
#include "ui/panel/CrossModMatrix.h"

#include "PanelTestSupport.h"
#include "ui/toolkit/ControlTestSupport.h"

namespace vantorel
{
namespace
{
class CrossModMatrixTest : public test::PanelTest
{
protected:
    // Aims at the middle of one of three steps: choice 1 gives 1.5 / 3 = 0.5.
    void setSource (int n, int choice) { xmod (n, "-xmod-source").setValueNotifyingHost (((float) choice + 0.5f) / 3.0f); }
    juce::RangedAudioParameter& xmod (int n, const char* suffix)
    {
        return param (("osc" + juce::String (n) + suffix).toRawUTF8());
    }
};

TEST_F (CrossModMatrixTest, ZonesAndDepthSpan)
{
    CrossModMatrix m (state(), 0);
    m.setSize (300, 96);
    // The strip is the lowest 20 of 96 pixels. Its zones are 3 pixels apart, and a point in a gap,
    // such as x = 98, or above the strip belongs to zone 0, meaning none.
    EXPECT_EQ (m.zoneBounds (1), juce::Rectangle<int> (0, 76, 97, 20));
    EXPECT_EQ (m.zoneBounds (2), juce::Rectangle<int> (100, 76, 111, 20));
    EXPECT_EQ (m.zoneBounds (3), juce::Rectangle<int> (214, 76, 86, 20));
    EXPECT_EQ (m.zoneAt ({ 98, 80 }), 0);
    EXPECT_EQ (m.zoneAt ({ 299, 95 }), 3);
    EXPECT_EQ (m.zoneAt ({ 150, 40 }), 0);
    // Depth runs over the middle zone less 4 pixels at each end: 100 + 4 = 104 is zero and 211 - 4
    // = 207 is full.
    EXPECT_FLOAT_EQ (m.depthFromX (104), 0.0f);
    EXPECT_FLOAT_EQ (m.depthFromX (207), 1.0f);

    m.setSize (300, 12); // a low page: the strip takes the whole height
    EXPECT_EQ (m.zoneBounds (2).getHeight(), 12);

    const auto ids = m.ownedParameterIds();
    ASSERT_EQ (ids.size(), 9);
    EXPECT_EQ (ids[0], "osc1-xmod-source");
    EXPECT_EQ (ids[8], "osc3-xmod-dest");
}

TEST_F (CrossModMatrixTest, ClicksCycleTheSourceToggleTheModeAndSetTheDepth)
{
    CrossModMatrix m (state(), 1);
    m.setSize (300, 96);
    setSource (2, 0);
    test::HostRecorder host (*processor);
    // Starting from choice 0, the clicks go to choices 1, 2 and back to 0, each stored as the
    // middle of its third.
    const float expected[] = { 0.5f, 0.8333f, 0.1667f };
    for (auto v : expected)
    {
        test::click (m, { 40, 85 });
        EXPECT_NEAR (xmod (2, "-xmod-source").getValue(), v, 1e-4f);
    }
    EXPECT_EQ (host.begins.size(), 3u);
    EXPECT_EQ (host.ends.size(), 3u);
    // Only its own oscillator is written.
    EXPECT_EQ (host.lastValueOf (xmod (1, "-xmod-source")), -1.0f);

    xmod (2, "-xmod-dest").setValueNotifyingHost (0.0f);
    test::click (m, { 250, 85 });
    EXPECT_FLOAT_EQ (xmod (2, "-xmod-dest").getValue(), 0.75f);
    EXPECT_TRUE (m.amOf (1));
    test::click (m, { 250, 85 });
    EXPECT_FALSE (m.amOf (1));

    m.mouseDown (test::mouseAt (m, { 155, 85 }));
    // The press alone already sets the depth: (155 - 104) / 103 is about 0.495.
    EXPECT_NEAR (m.depthOf (1), 51.0f / 103.0f, 1e-3f);
    // The drag leaves the zone and even the component, yet it goes on setting the depth, held at 1
    // on the right and 0 on the left.
    m.mouseDrag (test::dragAt (m, { 155, 85 }, { 400, 85 }));
    EXPECT_NEAR (m.depthOf (1), 1.0f, 1e-4f);
    m.mouseDrag (test::dragAt (m, { 155, 85 }, { -50, 85 }));
    EXPECT_NEAR (m.depthOf (1), 0.0f, 1e-4f);
    m.mouseUp (test::mouseAt (m, { 0, 85 }, juce::ModifierKeys()));
    EXPECT_EQ (m.getPressedZone(), 0);
}

TEST_F (CrossModMatrixTest, SourcesCountCyclically)
{
    CrossModMatrix m (state(), 2);
    setSource (3, 1);
    EXPECT_EQ (m.sourceOf (2), 0); // NEXT of oscillator 3 is oscillator 1
    setSource (3, 2);
    EXPECT_EQ (m.sourceOf (2), 1); // PREV is oscillator 2
    setSource (3, 0);
    // With choice 0 there is no source, and -1 keeps that apart from oscillator index 0.
    EXPECT_EQ (m.sourceOf (2), -1);
}

TEST_F (CrossModMatrixTest, PollsOnlyWhileShownAndPaintsBothLinks)
{
    CrossModMatrix m (state(), 0);
    m.setSize (224, 96);
    EXPECT_FALSE (m.poll()); // not on screen

    // Oscillators 1 and 2 modulate each other: the own link above, the outgoing link below.
    setSource (1, 1);
    setSource (2, 2);
    xmod (1, "-xmod-depth").setValueNotifyingHost (0.8f);
    // The outgoing link has depth 0 here, and an arc is still expected below the nodes.
    xmod (2, "-xmod-depth").setValueNotifyingHost (0.0f);
    juce::Image image (juce::Image::ARGB, 224, 96, true);
    {
        juce::Graphics g (image);
        g.fillAll (palette.panel);
        m.paintEntireComponent (g, false);
    }
    // Half of the height left above the strip and its 3-pixel gap: 73 / 2 gives 36. The bands
    // checked below, 0 to 26 and 46 to 72, leave out the rows around the nodes.
    const auto v = (96 - 23) / 2;
    const auto litBetween = [&] (int y0, int y1) {
        // Column 2 serves as the background of the same row, so the check needs no fixed colour.
        for (int y = y0; y < y1; ++y)
            if (image.getPixelAt (75, y) != image.getPixelAt (2, y))
                return true;
        return false;
    };
    EXPECT_TRUE (litBetween (0, v - 9));       // the arc above the nodes
    EXPECT_TRUE (litBetween (v + 10, 96 - 23)); // and the one below
    if (const auto* dir = std::getenv ("VANTOREL_TEST_SHOTS"))
        juce::PNGImageFormat().writeImageToStream (image, *juce::File (dir).getChildFile ("cross-mod.png").createOutputStream());
}
} // namespace
} // namespace vantorel
