/*
 * Checks the helpers that turn parameter ids into labels and source indices into colours, and the
 * one that gives the divider its alpha, with no component built.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/DrawerText.h"

namespace vantorel
{
namespace
{
TEST (DrawerTextTest, PrettyIdsSetTrailingDigitsApart)
{
    // Only digits that end a hyphen-separated part are split off, so "a1b2" keeps its inner 1 and
    // gives "A1B 2". Each hyphen becomes one space, which is why "a--b" has two, and a part made
    // of digits alone gains none.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "123", "123" },
        { "a-b", "A B" },
        { "a--b", "A  B" },
        { "osc1-level", "OSC 1 LEVEL" },
        { "fx-slot2-flanger-rate", "FX SLOT 2 FLANGER RATE" },
        { "lfo12", "LFO 12" },
        { "a1b2", "A1B 2" },
        { "cc", "CC" },
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ (prettyParameterId (id), juce::String (expected)) << id;
}

TEST (DrawerTextTest, SourceColoursWalkTheHueArcAndFallBackToCyan)
{
    applyTheme ("dark");
    EXPECT_EQ (sourceColourAt (52), palette.signalAccent);
    EXPECT_EQ (sourceColourAt (-1), palette.signalAccent);
    EXPECT_NEAR (sourceColourAt (4).getHue(), 0.525f, 0.004f);
    EXPECT_NEAR (sourceColourAt (0).getHue(), 0.2955f, 0.004f);
    EXPECT_EQ (sourceColourAt (7).getAlpha(), 255);
    // The valid indices are 0 to 51; 52 and -1 above take the fallback.
    for (int i = 0; i < 52; ++i)
    {
        const float degrees = sourceColourAt (i).getHue() * 360.0f;
        EXPECT_GE (degrees, 24.0f) << i;
        EXPECT_LE (degrees, 201.0f) << i;
    }
}

TEST (DrawerTextTest, DividerIsTheOutlineAtTheThemeAlpha)
{
    applyTheme ("dark");
    EXPECT_EQ (dividerColour().getAlpha(), 140);
    EXPECT_EQ (dividerColour().withAlpha ((juce::uint8) 255), palette.outline.withAlpha ((juce::uint8) 255));

    // The metrics are shared by the whole program, so the value is put back at the end. Alphas
    // outside 0 to 1 are clamped: 1.5 gives 255.
    const float saved = themeMetrics.dividerAlpha;
    themeMetrics.dividerAlpha = 1.5f;
    EXPECT_EQ (dividerColour().getAlpha(), 255);
    themeMetrics.dividerAlpha = -0.2f;
    EXPECT_EQ (dividerColour().getAlpha(), 0);
    themeMetrics.dividerAlpha = saved;
}
} // namespace
} // namespace vantorel
