#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <utility>

// Every font the editor draws with is made here, from two faces compiled into the program (a
// regular and a medium weight of one family). Components whose font was set through these
// functions remember how in style keys, so refreshFonts can rebuild them when the theme's font
// offsets change. Message thread only.

namespace vantorel
{
struct NamedFont
{
    const char* name;
    const float* height;
    bool medium;
    int familySlot;
};

constexpr int namedFontCount = 8;

// Indices into namedFonts.
enum NamedFontIndex : int
{
    namedFontTitle = 0,
    namedFontTab,
    namedFontChip,
    namedFontControl,
    namedFontCaption,
    namedFontFootnote,
    namedFontSwitch,
    namedFontField
};

// "Title", "Tab", "Chip", "Control", "Caption", "Footnote", "Switch", "Field".
extern const std::array<NamedFont, namedFontCount> namedFonts;

// Family names of the three slots a font request picks from; empty, so every font comes from
// the embedded faces.
std::array<juce::String, 3>& familySlots();
// Replacement faces by family name, {regular, medium}; nothing fills it.
std::map<juce::String, std::pair<juce::Typeface::Ptr, juce::Typeface::Ptr>>& customTypefaces();

// The shared typeface of the embedded medium or regular face, made on first use.
juce::Typeface::Ptr embeddedTypeface (bool medium);

// Makes both embedded faces on a thread of its own. The first face made in a process makes the
// framework's list of the system's fonts, which reads every font file; a start does it while the
// processor is built. The framework's list is not guarded: between the two calls nothing may
// touch a typeface or measure text. awaitTypefaces returns at once when nothing is being made.
// Both are called on the message thread.
void prepareTypefacesInBackground();
void awaitTypefaces();

// The font of that height (plus the theme's size offset, at least 1) and extra kerning (plus the
// theme's kerning offset). familySlot is 0, 1 or 2.
juce::Font fontFor (float height, bool medium, float kerning, int familySlot);

// Named font `index` (clamped to the table) with kerning 0.
juce::Font namedFont (int index);
juce::Font tabFont();

// Gives a label or a text editor the font; does nothing for any other component.
void setComponentFont (juce::Component& component, const juce::Font& font);
// Named font `index` for a label or text editor, remembered in its properties.
void applyNamedFont (juce::Component& component, int index);
// An explicit font for a label or text editor, remembered in its properties.
void applyFont (juce::Component& component, float height, bool medium, float kerning, int familySlot);
// The font the component's remembered font keys describe.
juce::Font fontFromProperties (const juce::Component& component);
// Rebuilds the remembered fonts of the component and all its descendants, and repaints.
void refreshFonts (juce::Component& component);
} // namespace vantorel
