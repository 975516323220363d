#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Process-wide theme values that every painter reads at paint time, so a theme change followed
// by a repaint recolours everything. Message thread only; the audio thread never reads them.

namespace vantorel
{
// Named colour roles; the initialisers are the start-up values, in force until the first
// applyTheme.
struct Palette
{
    juce::Colour background{0xff090b0eu};
    juce::Colour drawerBack{0xff0b0e12u};
    juce::Colour text{0xffffffffu};
    juce::Colour textMuted{0xffc3cedbu};
    juce::Colour itemText{0xffdce8f7u};
    juce::Colour outline{0xff464f5bu};
    juce::Colour accent{0xffffb343u};
    juce::Colour modAccent{0xff3bedffu};
    juce::Colour signalAccent{0xff48eee0u};
    juce::Colour accentWarm{0xffff805cu};
    juce::Colour danger{0xffe0574fu};
    juce::Colour sheen{0xffffffffu};
    juce::Colour panel{0xff1b2122u};
    juce::Colour panelRaised{0xff30383fu};
    juce::Colour cardEdge{0xff405667u};
    juce::Colour inset{0xff040a11u};
    juce::Colour controlFill{0xff282e36u};
    juce::Colour entryFill{0xff141b24u};
    juce::Colour rowFill{0xff242e35u};
    juce::Colour cellFill{0xff1c2026u};
    juce::Colour nodeFill{0xff1c222au};
    juce::Colour displayFill{0xff202c36u};
    juce::Colour gridLine{0xff626f7eu};
    juce::Colour waterfallBack{0xff152731u};
    juce::Colour waterfallLine{0xffaeb6b8u};
    juce::Colour displayShade{0xff20333fu};
    juce::Colour displayDeep{0xff162631u};
    juce::Colour curveLine{0xffdcebf3u};
    juce::Colour toolbarFill{0xff263a47u};
    juce::Colour morphMark{0xffb8c4c7u};
    juce::Colour patternBack{0xff101318u};
    juce::Colour patternMuted{0xff97a5aeu};
    juce::Colour knobFace{0xff1c2026u};
    juce::Colour drawerKnobFace{0xff1f2628u};
    juce::Colour standingKnobFace{0xffb8c4c7u};
    juce::Colour knobAccent{0xffffb343u};
    juce::Colour drawerKnobAccent{0xffffb343u};
    juce::Colour standingKnobAccent{0xffd96f1au};
    juce::Colour standingFill{0xffb8c4c7u};
    juce::Colour standingText{0xff131b1fu};
    juce::Colour standingHighlight{0xff909090u};
    juce::Colour standingHeader{0xffb8c4c7u};
    juce::Colour standingCard{0xffb8c4c7u};
    juce::Colour standingTextMuted{0xff45565eu};
    juce::Colour standingOutline{0xff89989eu};
    juce::Colour standingAccent{0xff087f85u};
    juce::Colour standingBack{0xff303a41u};
    juce::Colour wordmarkFace{0xff131b1fu};
    juce::Colour headerCard{0xff1a1d23u};
    juce::Colour wordmarkShadow{0xffffb343u};
    juce::Colour wordmarkUnderline{0xffffb343u};
    juce::Colour wordmarkGhost{0xff3bedffu};
    juce::Colour tabBand{0xff0b0e12u};
    juce::Colour whiteKey{0xffffffffu};
    juce::Colour blackKey{0xff090b0eu};
    // Knob overlay colours, written only through setThemeOverlayColours.
    juce::Colour capFace{0xff2b3139u};
    juce::Colour standingCapFace{0xff2b3139u};
    juce::Colour capPointer{0xffeef2f6u};
    juce::Colour standingCapPointer{0xffeef2f6u};
    juce::Colour knobRing{0x1effffffu};
    juce::Colour standingKnobRing{0x1effffffu};
};

// Corner radii, alphas and strengths; the initialisers are the start-up values.
struct ThemeMetrics
{
    float controlCorner = 2.0f;
    float stepperCorner = 3.0f;
    float comboCorner = 4.0f;
    float popupCorner = 3.0f;
    float trackCorner = 2.0f;
    float keyCorner = 2.0f;
    float rowCorner = 2.0f;
    float tileCorner = 4.0f;
    float fieldCorner = 3.0f;
    float displayCorner = 2.0f;
    float toolbarCorner = 3.0f;
    float morphCorner = 3.0f;
    float cardCorner = 0.0f;
    float sheetCorner = 0.0f;
    float panelCorner = 0.0f;
    std::array<float, 5> edgeStrength{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // drawEdge levels 0..4
    float hoverLift = 0.08f;
    float pressDarken = 0.18f;
    float disabledAlpha = 0.45f;
    float outlineRestAlpha = 0.42f;
    float outlineHoverAlpha = 0.85f;
    float frameFillAlpha = 0.2f;
    float dividerAlpha = 0.35f;
    float gradientDepth = 1.0f;
    float shadowStrength = 1.0f;
    float capShadow = 0.6f;
    float capBevel = 0.6f;
    float glowStrength = 0.0f;
    float sheenStrength = 0.0f;
    float sourceSaturation = 0.55f;
    float sourceBrightness = 0.98f;
    float morphShade = 0.25f;
    float patternStroke = 1.0f;
    float fontKerningOffset = -0.02f;
    float fontSizeOffset = 0.0f;

    // Knob geometry that no theme changes: cap radius and ring thickness relative to the knob.
    static constexpr float capRadiusFactor = 0.62f;
    static constexpr float ringThicknessFactor = 1.22f;
};

// One entry of the tint table: a colour and how far painters mix towards it.
struct ThemeTint
{
    juce::Colour colour{0xff808080u};
    float amount = 0.0f;
};

constexpr int themeTintCount = 27;

// Optional theme values, returned to these reset values before every theme function runs.
struct ThemeExtras
{
    juce::Colour textOverride{0x00000000u};
    juce::Colour textMutedOverride{0x00000000u};
    juce::Colour panelOverride{0x00000000u};
    juce::Colour wheelShade{0xff000000u};
    float wheelLevel = 0.0f;
    juce::Colour dialogShade{0xff000000u};
    float dialogLevel = 0.55f;
    juce::Colour insetShadow{0xff000000u};
    float dimSaturation = 0.06f;
    float dimBrightness = 0.7f;
    std::array<ThemeTint, themeTintCount> tints{};
};

extern Palette palette;
extern ThemeMetrics themeMetrics;
extern ThemeExtras themeExtras;

// Copies taken from the start-up palette and refreshed by every applyTheme: the accent that
// panel-accent lookups fall back to, and the outline.
extern juce::Colour defaultAccent;
extern juce::Colour defaultOutline;
// Transparent black, never changed; the pop-up openers pass it to the selection pop-up.
extern const juce::Colour popupHighlight;

using ThemeFunction = void (*)();

// A theme the user can choose: id, display texts, the function that writes it, and three
// swatches for a theme chooser.
struct ThemeRow
{
    const char* id;
    const char* name;
    const char* description;
    ThemeFunction themeFunction;
    std::array<juce::uint32, 3> swatches;
};

extern const std::array<ThemeRow, 1> themeTable;

// Makes the theme `id` current; an unknown id gets "dark". On screen it takes effect once the
// caller has also refreshed each look and feel's colours, the bound colours, and repainted.
void applyTheme (const juce::String& id);

void applyBasePalette();
void applyDarkTheme();
void resetThemeExtras();
void setThemeOverlayColours (juce::Colour capFace, juce::Colour standingCapFace, juce::Colour capPointer,
                             juce::Colour standingCapPointer, juce::Colour knobRing,
                             juce::Colour standingKnobRing, float capShadow, float capBevel);

// The id of the theme last applied ("dark" until one is).
juce::String& currentThemeId();
} // namespace vantorel
