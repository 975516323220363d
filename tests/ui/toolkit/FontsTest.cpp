/*
 * Checks fonts from the embedded faces up to the components that use them. The faces come from
 * named resources, the named fonts pair a face with a height, and `applyNamedFont` and `applyFont`
 * store their choice in a component's properties, from which `refreshFonts` builds the font again.
 * The heights and kerning also depend on the global `themeMetrics`, so a test that changes an
 * offset has to put it back before it expects plain values.
 */
#include "ui/toolkit/Fonts.h"

#include "ToolkitTestSupport.h"
#include "state/FactoryResources.h"
#include "state/FactoryInstaller.h"
#include "ui/toolkit/StyleKeys.h"

namespace vantorel
{
namespace
{
namespace keys = styleKeys;
using Fonts = test::ToolkitTest;

TEST_F (Fonts, EveryNamedFontUsesTheEmbeddedFaces)
{
    const auto regular = embeddedTypeface (false);
    const auto medium = embeddedTypeface (true);
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (medium, nullptr);
    EXPECT_EQ (regular->getName(), "Roboto");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (medium->getName(), "Roboto");
    EXPECT_EQ (medium->getStyle(), "Medium");
    EXPECT_EQ (embeddedTypeface (false), regular); // one shared face each

    struct Expected
    {
        const char* name;
        float height;
        bool medium;
    };

    // Rows are matched to `namedFonts` by index and the loop runs to `namedFontCount`, so a new
    // named font needs its row here at the same position.
    const Expected expected[] = {
        {"Title", 12.75f, true},    {"Tab", 11.75f, true},      {"Chip", 10.0f, true},
        {"Control", 12.25f, false}, {"Caption", 10.25f, false}, {"Footnote", 8.25f, false},
        {"Switch", 13.0f, true},    {"Field", 12.0f, false},
    };

    for (int i = 0; i < namedFontCount; ++i)
    {
        const auto& row = namedFonts[(size_t)i];
        EXPECT_STREQ (row.name, expected[i].name);
        EXPECT_FLOAT_EQ (*row.height, expected[i].height) << row.name;

        // The font draws with the embedded face itself, not a system face of the same name.
        const auto font = namedFont (i);
        EXPECT_EQ (font.getTypefacePtr(), expected[i].medium ? medium : regular) << row.name;
        EXPECT_FLOAT_EQ (font.getHeight(), expected[i].height) << row.name;
        EXPECT_GT (font.getStringWidthFloat ("OSC 1"), 0.0f);
    }

    EXPECT_EQ (tabFont().getTypefacePtr(), medium);
}

TEST_F (Fonts, TheFacesAreNamedResourcesTheFactoryInstallerPassesOver)
{
    const auto& table = builtInFactoryResources();
    int size = 0;
    // The size is checked along with the pointer, so an empty or cut-off resource doesn't pass as
    // a face.
    EXPECT_NE (table.getNamedResource ("RobotoRegular_ttf", size), nullptr);
    EXPECT_GT (size, 40000);
    EXPECT_NE (table.getNamedResource ("RobotoMedium_ttf", size), nullptr);
    EXPECT_GT (size, 40000);

    // The installer's listing reads the same table, so a font taken for a sound would show up here
    // by name.
    for (const auto& sound : patchstorage::factorySounds (table))
        EXPECT_FALSE (sound.name.containsIgnoreCase ("Roboto"));
}

TEST_F (Fonts, HeightsAreAtLeastOneAndKerningCarriesTheThemeOffset)
{
    EXPECT_FLOAT_EQ (fontFor (0.5f, false, 0.0f, 1).getHeight(), 1.0f);
    EXPECT_FLOAT_EQ (fontFor (14.0f, true, 0.05f, 0).getExtraKerningFactor(), 0.05f);

    // The start-up metrics carry a kerning offset of -0.02 that the theme clears.
    themeMetrics.fontKerningOffset = ThemeMetrics().fontKerningOffset;
    // The requested kerning and the offset are added: 0 + (-0.02) here, and 0 + 0 once the theme
    // is applied.
    EXPECT_FLOAT_EQ (fontFor (14.0f, false, 0.0f, 1).getExtraKerningFactor(), -0.02f);
    applyTheme ("dark");
    EXPECT_FLOAT_EQ (fontFor (14.0f, false, 0.0f, 1).getExtraKerningFactor(), 0.0f);
}

TEST_F (Fonts, RememberedFontsAreRebuiltByRefreshFonts)
{
    juce::Component page;
    juce::Label named, explicitFont, untouched;
    page.addAndMakeVisible (named);
    page.addAndMakeVisible (explicitFont);
    page.addAndMakeVisible (untouched);

    // An index past the table is stored as given and draws with the last named font.
    applyNamedFont (named, 12);
    // The table ends at index 7, so 12 draws as "Field": height 12, regular face.
    EXPECT_EQ ((int)named.getProperties()[keys::vantorelFontNamed], 12);
    EXPECT_FLOAT_EQ (named.getFont().getHeight(), 12.0f);
    EXPECT_EQ (named.getFont().getTypefacePtr(), embeddedTypeface (false));

    applyFont (explicitFont, 17.0f, true, 0.1f, 2);
    // -1 marks a font given by its own values, which tells a rebuild to read the stored height,
    // weight and kerning instead of the table.
    EXPECT_EQ ((int)explicitFont.getProperties()[keys::vantorelFontNamed], -1);
    EXPECT_EQ (explicitFont.getFont().getTypefacePtr(), embeddedTypeface (true));

    const auto systemFont = untouched.getFont();
    // Nothing changes on screen until `refreshFonts` walks the page: 12 + 2 = 14 for the named
    // font and 17 + 2 = 19 for the explicit one. The label without stored font properties keeps
    // the font it had.
    themeMetrics.fontSizeOffset = 2.0f;
    refreshFonts (page);
    EXPECT_FLOAT_EQ (named.getFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (explicitFont.getFont().getHeight(), 19.0f);
    EXPECT_FLOAT_EQ (explicitFont.getFont().getExtraKerningFactor(), 0.1f);
    EXPECT_EQ (explicitFont.getFont().getTypefacePtr(), embeddedTypeface (true));
    EXPECT_EQ (untouched.getFont(), systemFont);
    // The metrics are global, so the offset would otherwise add 2 to the heights checked below.
    themeMetrics.fontSizeOffset = 0.0f;

    // Absent keys read as a 10-pixel regular font in slot 1.
    juce::Component bare;
    // Only the marker for an explicit font is set, so height, weight and kerning all come from the
    // defaults.
    bare.getProperties().set (keys::vantorelFontNamed, -1);
    EXPECT_FLOAT_EQ (fontFromProperties (bare).getHeight(), 10.0f);
    EXPECT_EQ (fontFromProperties (bare).getTypefacePtr(), embeddedTypeface (false));

    juce::TextEditor editor;
    editor.setText ("440 Hz");
    // Text editors take named fonts as labels do; with the offset back at 0 this is the plain
    // "Control" height.
    applyNamedFont (editor, namedFontControl);
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 12.25f);
}
} // namespace
} // namespace vantorel
