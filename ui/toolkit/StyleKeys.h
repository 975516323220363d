#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Style keys: marks in a component's properties that steer the shared painting code without
// subclassing. Look decisions that depend on where a component sits walk up its parent chain,
// the component itself first. A null component answers false.

namespace vantorel
{
namespace styleKeys
{
// How a component's font was chosen, so refreshFonts can rebuild it.
extern const juce::Identifier vantorelFontNamed;   // int, named font index; -1 for an explicit font
extern const juce::Identifier vantorelFontHeight;  // double
extern const juce::Identifier vantorelFontMedium;  // bool
extern const juce::Identifier vantorelFontKerning; // double
extern const juce::Identifier vantorelFontRole;    // int, family slot 0..2

// Surfaces.
extern const juce::Identifier drawerSurface;
extern const juce::Identifier standingSurface;
extern const juce::Identifier darkSurface;
extern const juce::Identifier lowerPanel;

extern const juce::Identifier panelLabel;
extern const juce::Identifier flatFields;
extern const juce::Identifier panelAccent;               // int, ARGB
extern const juce::Identifier vantorelPanelAccentSource; // int64, address of the theme colour
extern const juce::Identifier occludesBelow;
extern const juce::Identifier plainCase;

// Button, combo box and slider styles.
extern const juce::Identifier textOnly;
extern const juce::Identifier accentOnHover;
extern const juce::Identifier navigationTab;
extern const juce::Identifier flushTab;
extern const juce::Identifier litBothStates;
extern const juce::Identifier hideArrow;
extern const juce::Identifier noChrome;
extern const juce::Identifier liveHovered;
extern const juce::Identifier bipolar;
extern const juce::Identifier pieDial;
extern const juce::Identifier pieDialBipolar;
extern const juce::Identifier flushSides;
extern const juce::Identifier squareCorners;
extern const juce::Identifier textIndent; // int, extra left indent of button text

// Switched-off modules.
extern const juce::Identifier moduleOff;
extern const juce::Identifier moduleDimExempt;
} // namespace styleKeys

// The key's value on the component itself as a bool (false when absent).
bool styleFlag (const juce::Component& component, const juce::Identifier& key);
bool styleFlag (const juce::Component* component, const juce::Identifier& key);
void setStyleFlag (juce::Component& component, const juce::Identifier& key, bool value);

// The integer value of the key on the component itself, or `absent`.
int styleInt (const juce::Component& component, const juce::Identifier& key, int absent);

juce::String upperCased (const juce::String& text);
// The text in the case it is drawn in: unchanged under plainCase, else upper-cased.
juce::String displayCase (const juce::Component* component, const juce::String& text);
juce::String displayCase (const juce::Component& component, const juce::String& text);

// True when the nearest drawerSurface mark walking up is set.
bool sitsOnDrawer (const juce::Component* component);
bool sitsOnDrawer (const juce::Component& component);
// Whether the nearest of drawerSurface, darkSurface (passed over with ignoreDark) and
// standingSurface is the standing mark.
bool sitsOnPanelSurface (const juce::Component* component, bool ignoreDark);
bool sitsOnPanelSurface (const juce::Component& component, bool ignoreDark);
// Whether the nearest of standingSurface, darkSurface and lowerPanel is a lower panel.
bool sitsOnStandingSurface (const juce::Component* component);
bool sitsOnStandingSurface (const juce::Component& component);

// The nearest moduleOff value, stopped (false) by moduleDimExempt.
bool isModuleOff (const juce::Component* component);
bool isModuleOff (const juce::Component& component);
bool isDimExempt (const juce::Component* component);
bool isDimExempt (const juce::Component& component);
} // namespace vantorel
