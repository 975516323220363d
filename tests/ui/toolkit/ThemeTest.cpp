/*
 * Checks the palette, the metrics and the colour helpers against fixed numbers. Both suites run on
 * the ToolkitTest fixture, which applies "dark" before and after each test, so a body may
 * overwrite the process-wide palette, themeMetrics and themeExtras without upsetting its
 * neighbours. The theme tests call applyBasePalette() or applyTheme() and read those globals back.
 * The colour tests mostly change themeExtras and watch the helpers' results follow. ThemePalette
 * needs no fixture, because it looks only at freshly built records.
 */
#include "ui/toolkit/Theme.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
using Theme = test::ToolkitTest;
using ThemeColours = test::ToolkitTest;

// One palette colour with its expected ARGB value after applyBasePalette() and after applyTheme
// ("dark"). The role is a pointer to member, so one loop can read any field through
// palette.*row.role, and the name only labels a failure.
struct RoleRow
{
    const char* name;
    juce::Colour Palette::*role;
    juce::uint32 base;
    juce::uint32 dark;
};

// Sampled rows of the palette: both accents, the standing panel that turns dark, a knob overlay.
const RoleRow sampledRoles[] = {
    {"background", &Palette::background, 0xff0d0f13, 0xff151920},
    {"accent", &Palette::accent, 0xffffa133, 0xffff9f3a},
    {"modAccent", &Palette::modAccent, 0xff3fd6f0, 0xff3cddff},
    {"controlFill", &Palette::controlFill, 0xff252a32, 0xff2c323c},
    {"morphMark", &Palette::morphMark, 0xffc9ced4, 0xff262d38},
    {"standingFill", &Palette::standingFill, 0xffd6dade, 0xff1f232c},
    {"standingText", &Palette::standingText, 0xff161a1f, 0xfff7faff},
    {"standingAccent", &Palette::standingAccent, 0xffe8741c, 0xff3cddff},
    {"standingKnobAccent", &Palette::standingKnobAccent, 0xffe8741c, 0xff3cddff},
    {"standingBack", &Palette::standingBack, 0xffb9bec5, 0xff14161e},
    {"blackKey", &Palette::blackKey, 0xff12151a, 0xff181d24},
    {"capFace", &Palette::capFace, 0xff333944, 0xff3e4450},
    {"standingKnobRing", &Palette::standingKnobRing, 0x26000000, 0x24ffffff},
};

TEST (ThemePalette, HasFiftyFiveRolesAndSixOverlayColoursStartingAtTheirStartUpValues)
{
    // 55 roles and 6 overlay colours make 61. A colour added to or removed from Palette changes
    // its size and fails here.
    EXPECT_EQ (sizeof (Palette), 61 * sizeof (juce::Colour));

    // Static start-up values, before the first theme: the first test to run in a fresh process
    // sees them only through a fresh record.
    const Palette startUp;
    EXPECT_EQ (startUp.background.getARGB(), 0xff090b0eu);
    EXPECT_EQ (startUp.accent.getARGB(), 0xffffb343u);
    EXPECT_EQ (startUp.standingAccent.getARGB(), 0xff087f85u);
    EXPECT_EQ (startUp.knobRing.getARGB(), 0x1effffffu);
    EXPECT_EQ (startUp.blackKey.getARGB(), 0xff090b0eu);

    const ThemeMetrics metrics;
    EXPECT_FLOAT_EQ (metrics.controlCorner, 2.0f);
    EXPECT_FLOAT_EQ (metrics.fontKerningOffset, -0.02f);
    EXPECT_FLOAT_EQ (metrics.glowStrength, 0.0f);
    EXPECT_FLOAT_EQ (ThemeMetrics::capRadiusFactor, 0.62f);
    EXPECT_FLOAT_EQ (ThemeMetrics::ringThicknessFactor, 1.22f);
}

TEST_F (Theme, BaseAndDarkThemesWriteTheirColumns)
{
    // SetUp has already applied "dark", so the base values must replace the dark ones:
    // glowStrength, for example, has to go from 0.6 back to 0.5.
    applyBasePalette();
    for (const auto& row : sampledRoles)
        EXPECT_EQ ((palette.*row.role).getARGB(), row.base) << row.name;
    EXPECT_FLOAT_EQ (themeMetrics.capShadow, 0.75f);
    EXPECT_FLOAT_EQ (themeMetrics.capBevel, 0.6f);
    EXPECT_FLOAT_EQ (themeMetrics.glowStrength, 0.5f);
    EXPECT_FLOAT_EQ (themeMetrics.sheenStrength, 0.28f);

    applyTheme ("dark");
    for (const auto& row : sampledRoles)
        EXPECT_EQ ((palette.*row.role).getARGB(), row.dark) << row.name;

    EXPECT_EQ (palette.accent.getARGB(), 0xffff9f3au);
    EXPECT_EQ (palette.standingAccent.getARGB(), 0xff3cddffu);
    EXPECT_EQ (palette.sheen.getARGB(), 0xffffffffu);
    EXPECT_FLOAT_EQ (themeMetrics.glowStrength, 0.6f);
    EXPECT_FLOAT_EQ (themeMetrics.sheenStrength, 0.3f);
    EXPECT_FLOAT_EQ (themeMetrics.capShadow, 0.8f);
    EXPECT_FLOAT_EQ (themeMetrics.capBevel, 0.55f);
    // These two defaults live outside the palette, so a theme change has to carry them along with
    // it.
    EXPECT_EQ (defaultAccent, palette.accent);
    EXPECT_EQ (defaultOutline, palette.outline);

    const auto& m = themeMetrics;
    EXPECT_FLOAT_EQ (m.controlCorner, 4.0f);
    EXPECT_FLOAT_EQ (m.popupCorner, 8.0f);
    EXPECT_FLOAT_EQ (m.cardCorner, 7.0f);
    EXPECT_FLOAT_EQ (m.outlineRestAlpha, 0.0f);
    EXPECT_FLOAT_EQ (m.gradientDepth, 0.4f);
    EXPECT_FLOAT_EQ (m.fontKerningOffset, 0.0f);
    EXPECT_FLOAT_EQ (m.fontSizeOffset, 0.0f);
    // The array is compared exactly, element by element, unlike the single floats above.
    const std::array<float, 5> edges{0.0f, 1.0f, 0.0f, 0.45f, 1.0f};
    EXPECT_EQ (m.edgeStrength, edges);
}

TEST_F (Theme, UnknownThemeIdsApplyDarkAndTheTableHasOneRow)
{
    // Stops the test on a wrong size, since the next lines index row 0.
    ASSERT_EQ (themeTable.size(), 1u);
    EXPECT_STREQ (themeTable[0].id, "dark");
    EXPECT_STREQ (themeTable[0].name, "Dark Mode");
    EXPECT_STREQ (themeTable[0].description, "One night, header to keys");
    EXPECT_EQ (themeTable[0].swatches[2], 0xff3ad4f5u);

    // An empty id, an unknown one, and one that differs from the real id only in its capital. The
    // stored id must come out as "dark", not as the string passed in.
    for (const char* id : {"", "light", "Dark"})
    {
        // SetUp left "dark" in place, so without a different palette and id first, an applyTheme()
        // that did nothing would pass.
        applyBasePalette();
        currentThemeId() = "elsewhere";
        applyTheme (id);
        EXPECT_EQ (currentThemeId(), "dark") << id;
        EXPECT_EQ (palette.accent.getARGB(), 0xffff9f3au) << id;
    }
}

TEST_F (Theme, ExtrasAreResetBeforeEveryTheme)
{
    // Puts values the theme does not use into an override, one tint slot and a level, so that the
    // checks below can only pass through a reset.
    themeExtras.textOverride = juce::Colours::red;
    themeExtras.tints[4] = {juce::Colours::green, 0.5f};
    themeExtras.dialogLevel = 0.1f;
    applyTheme ("dark");

    EXPECT_EQ (themeExtras.textOverride.getARGB(), 0u);
    EXPECT_FLOAT_EQ (themeExtras.dialogLevel, 0.55f);
    EXPECT_FLOAT_EQ (themeExtras.dimSaturation, 0.06f);
    EXPECT_FLOAT_EQ (themeExtras.dimBrightness, 0.7f);
    ASSERT_EQ (themeExtras.tints.size(), 27u);
    for (const auto& tint : themeExtras.tints)
    {
        // The neutral tint is mid grey at amount 0, which leaves a colour as it was.
        EXPECT_EQ (tint.colour.getARGB(), 0xff808080u);
        EXPECT_EQ (tint.amount, 0.0f);
    }
}

TEST_F (ThemeColours, ShadeLightensOrDarkensAndKeepsAlpha)
{
    const juce::Colour c (0x80406080u);
    EXPECT_EQ (shade (c, 0.0f), c);
    // 255 - (255 - 64) / 2 = 159.5 -> 159; 64 / 2 = 32.
    EXPECT_EQ (shade (c, 1.0f), juce::Colour ((juce::uint8)159, 175, 191, (juce::uint8)0x80));
    // A negative amount scales each channel towards black: 96 / 2 = 48 and 128 / 2 = 64.
    EXPECT_EQ (shade (c, -1.0f), juce::Colour ((juce::uint8)32, 48, 64, (juce::uint8)0x80));
    EXPECT_EQ (shade (c, 3.0f).getAlpha(), 0x80);
}

TEST_F (ThemeColours, InksFollowPerceivedBrightness)
{
    // Dark backgrounds lift the ink 25 % towards white; light ones divide it by 1.55.
    const juce::Colour ink (0xff3cddffu);
    EXPECT_EQ (legibleOn (ink, juce::Colours::black), ink.interpolatedWith (juce::Colours::white, 0.25f));
    // The quotients are cut, not rounded: 60 / 1.55 = 38.7 gives 38, 221 / 1.55 = 142.6 gives 142,
    // 255 / 1.55 = 164.5 gives 164.
    EXPECT_EQ (legibleOn (ink, juce::Colours::white),
               juce::Colour ((juce::uint8)38, 142, 164, (juce::uint8)255));

    EXPECT_EQ (contrastingInk (juce::Colours::white), palette.background);
    EXPECT_EQ (contrastingInk (juce::Colours::black), palette.text);
    // The accent is brighter than the middle between the two inks, so the dark ink reads on it.
    EXPECT_EQ (contrastingInk (palette.accent), palette.background);
}

TEST_F (ThemeColours, TintsAndStandardFills)
{
    const juce::Colour c (0x7f102030u);
    for (int index = 0; index < themeTintCount; ++index)
        EXPECT_EQ (applyTint (index, c), c) << index;

    themeExtras.tints[3] = {juce::Colour (0xff000000u), 2.0f}; // clamped to a full mix
    // The tint is opaque, yet the result keeps the alpha 0x7f of the colour being tinted.
    EXPECT_EQ (applyTint (3, c), juce::Colour (0x7f000000u));

    themeExtras.tints[3].amount = 0.5f;
    const auto half = applyTint (3, juce::Colour (0xff102030u));
    // Half way to black halves each channel: 0x10 to 0x08, 0x20 to 0x10, 0x30 to 0x18.
    EXPECT_EQ (half, juce::Colour (0xff081018u));

    const auto mix22 = palette.panel.interpolatedWith (palette.panelRaised, 0.22f);
    const auto mix24 = palette.panel.interpolatedWith (palette.panelRaised, 0.24f);
    EXPECT_EQ (panelFillColour(), mix22);
    EXPECT_EQ (wellFillColour(), mix22);
    EXPECT_EQ (cardFillColour(), mix24);

    // Panel and well share one mix but not one tint slot: slot 2 recolours the well and must leave
    // the panel alone.
    themeExtras.tints[2] = {juce::Colours::white, 1.0f};
    EXPECT_EQ (wellFillColour(), juce::Colours::white);
    EXPECT_EQ (panelFillColour(), mix22);

    // Without a panel override (the one theme sets none) colours pass unchanged.
    EXPECT_EQ (adjustForTheme (c), c);
    themeExtras.panelOverride = juce::Colours::black;
    // The input's largest channel is 255, so its brightness starts at 1.0. The bound sits just
    // above the theme's dimBrightness of 0.7.
    EXPECT_LT (adjustForTheme (juce::Colour (0xff3cddffu)).getBrightness(), 0.71f);
}
} // namespace
} // namespace vantorel
