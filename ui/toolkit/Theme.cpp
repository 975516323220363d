/*
 * Holds the process-wide theme state and overwrites it in place when a theme is applied, so
 * painters holding no copies pick up new values on their next paint. applyTheme finds the row,
 * writes the whole base look first, then runs the row's own function over it. Last, it refreshes
 * the default accent and outline copies and the current id. Within a theme function, the knob look
 * goes last because resetting the extras zeroes two strengths it sets.
 */
#include "ui/toolkit/Theme.h"

#include "ui/toolkit/ThemePaletteTable.h"

namespace vantorel
{
// The copies below are taken during static initialisation, so they must follow the palette in
// this file.
Palette palette;
ThemeMetrics themeMetrics;
ThemeExtras themeExtras;

juce::Colour defaultAccent = palette.accent;
juce::Colour defaultOutline = palette.outline;
const juce::Colour popupHighlight{0x00000000u};

// The row count is part of the array type, so another row also needs the size changed in the
// extern declaration.
const std::array<ThemeRow, 1> themeTable{{
    {"dark",
     "Dark Mode",
     "One night, header to keys",
     &applyDarkTheme,
     {0xff14171du, 0xff0b0d11u, 0xff3ad4f5u}},
}};

namespace
{
enum class PaletteColumn
{
    base,
    dark
};

void writePaletteRoles (PaletteColumn column)
{
    // Each row carries a pointer to a Palette member, so one loop fills them all; a role without a
    // row keeps its earlier colour.
    for (const auto& row : paletteRoleValues)
        palette.*row.role = juce::Colour (column == PaletteColumn::base ? row.base : row.dark);
}

// Both theme functions write the same metrics; the knob strengths that differ are written by
// the callers.
void writeThemeMetrics()
{
    auto& m = themeMetrics;
    m.controlCorner = 4.0f;
    m.stepperCorner = 4.0f;
    m.comboCorner = 4.0f;
    m.popupCorner = 8.0f;
    m.trackCorner = 2.0f;
    m.keyCorner = 3.0f;
    m.rowCorner = 3.0f;
    m.tileCorner = 5.0f;
    m.fieldCorner = 4.0f;
    m.displayCorner = 4.0f;
    m.toolbarCorner = 5.0f;
    m.morphCorner = 4.0f;
    m.cardCorner = 7.0f;
    m.sheetCorner = 0.0f;
    m.panelCorner = 0.0f;
    m.edgeStrength = {0.0f, 1.0f, 0.0f, 0.45f, 1.0f};
    m.hoverLift = 0.07f;
    m.pressDarken = 0.12f;
    m.disabledAlpha = 0.45f;
    m.outlineRestAlpha = 0.0f;
    m.outlineHoverAlpha = 0.4f;
    m.frameFillAlpha = 0.2f;
    m.dividerAlpha = 0.55f;
    m.gradientDepth = 0.4f;
    m.shadowStrength = 1.0f;
    m.sourceSaturation = 0.55f;
    m.sourceBrightness = 0.98f;
    m.morphShade = 0.25f;
    m.patternStroke = 1.5f;
    // fontSizeOffset is not written here and keeps its value across theme changes.
    m.fontKerningOffset = 0.0f;
}

// The knob overlay colours and knob strengths of a theme.
struct KnobLook
{
    // Both looks below are filled by position, so reordering these fields silently swaps colours
    // or strengths.
    juce::uint32 capFace, standingCapFace, capPointer, standingCapPointer, knobRing, standingKnobRing;
    float capShadow, capBevel, glowStrength, sheenStrength;
};

constexpr KnobLook baseKnobLook{0xff333944u, 0xff2b3038u, 0xfff4f6f8u, 0xfff4f6f8u, 0x26ffffffu,
                                0x26000000u, 0.75f,       0.6f,        0.5f,        0.28f};
constexpr KnobLook darkKnobLook{0xff3e4450u, 0xff3e4450u, 0xfffafcffu, 0xfffafcffu, 0x24ffffffu,
                                0x24ffffffu, 0.8f,        0.55f,       0.6f,        0.3f};

void writeKnobLook (const KnobLook& look)
{
    setThemeOverlayColours (juce::Colour (look.capFace), juce::Colour (look.standingCapFace),
                            juce::Colour (look.capPointer), juce::Colour (look.standingCapPointer),
                            juce::Colour (look.knobRing), juce::Colour (look.standingKnobRing),
                            look.capShadow, look.capBevel);
    themeMetrics.glowStrength = look.glowStrength;
    palette.sheen = juce::Colour (0xffffffffu);
    themeMetrics.sheenStrength = look.sheenStrength;
}

// Falls back from the requested id to "dark", then to the first row, so the result is a valid
// reference into the static table.
const ThemeRow& themeRowFor (const juce::String& id)
{
    for (const auto& row : themeTable)
        if (id == row.id)
            return row;

    for (const auto& row : themeTable)
        if (juce::String ("dark") == row.id)
            return row;

    return themeTable.front();
}
} // namespace

void applyBasePalette()
{
    writePaletteRoles (PaletteColumn::base);
    // Must precede writeKnobLook, which sets the glow and sheen strengths that this call zeroes.
    resetThemeExtras();
    writeThemeMetrics();
    writeKnobLook (baseKnobLook);
}

// The extras were reset by applyTheme just before.
void applyDarkTheme()
{
    writePaletteRoles (PaletteColumn::dark);
    writeThemeMetrics();
    writeKnobLook (darkKnobLook);
}

void resetThemeExtras()
{
    themeExtras = ThemeExtras();
    themeMetrics.glowStrength = 0.0f;
    themeMetrics.sheenStrength = 0.0f;
    palette.sheen = juce::Colour (0xffffffffu);
}

void setThemeOverlayColours (juce::Colour capFace, juce::Colour standingCapFace, juce::Colour capPointer,
                             juce::Colour standingCapPointer, juce::Colour knobRing,
                             juce::Colour standingKnobRing, float capShadow, float capBevel)
{
    palette.capFace = capFace;
    palette.standingCapFace = standingCapFace;
    palette.capPointer = capPointer;
    palette.standingCapPointer = standingCapPointer;
    palette.knobRing = knobRing;
    palette.standingKnobRing = standingKnobRing;
    themeMetrics.capShadow = capShadow;
    themeMetrics.capBevel = capBevel;
}

void applyTheme (const juce::String& id)
{
    const auto& row = themeRowFor (id);
    applyBasePalette();

    // A row whose function is applyBasePalette is already complete. For others, whatever the
    // function leaves alone holds the base value, not one from the previous theme.
    if (row.themeFunction != &applyBasePalette)
    {
        resetThemeExtras();
        row.themeFunction();
    }

    // These are plain copies, so they are taken after the theme function; calling applyDarkTheme
    // directly would leave them stale.
    defaultOutline = palette.outline;
    defaultAccent = palette.accent;
    // Stores the id of the row found, so an unknown request is recorded as "dark".
    currentThemeId() = row.id;
}

// The returned reference is writable, but assigning to it changes only the recorded id and applies
// no theme.
juce::String& currentThemeId()
{
    static juce::String id ("dark");
    return id;
}
} // namespace vantorel
