#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Colour choosers that depend on where a component sits and on its style keys. A null component
// gets the fallback colour.

namespace vantorel
{
// The colour desaturated and darkened by the theme's dimming while its module is switched off.
juce::Colour dimIfModuleOff (const juce::Component* component, juce::Colour colour);
juce::Colour dimIfModuleOff (const juce::Component& component, juce::Colour colour);

// Marks the component with a theme colour as its panel accent; the mark follows theme changes.
// `role` must be a process-wide theme colour that applyTheme rewrites (a palette role,
// defaultAccent or defaultOutline).
void setPanelAccent (juce::Component& component, const juce::Colour& role);
// The component's own panel accent: the live theme colour it was marked with, else its
// panelAccent value, else palette.accent.
juce::Colour panelAccentOf (const juce::Component* component);
juce::Colour panelAccentOf (const juce::Component& component);
// The panel accent of the nearest marked component walking up; defaultAccent when none is.
juce::Colour inheritedPanelAccent (const juce::Component* component);
juce::Colour inheritedPanelAccent (const juce::Component& component);
// On the drawer the inherited panel accent, elsewhere palette.accent; dimmed when switched off.
juce::Colour accentFor (const juce::Component* component);
juce::Colour accentFor (const juce::Component& component);
juce::Colour toggleColour (const juce::Component* component, bool on, bool emphasised);
juce::Colour toggleColour (const juce::Component& component, bool on, bool emphasised);

// Inks for text and marks drawn over a component.
struct SurfaceInks
{
    juce::Colour accent;
    juce::Colour secondary;
    juce::Colour primary;
    bool onPanel = false;
};

SurfaceInks surfaceInks (const juce::Component* component, bool ignoreDark);
SurfaceInks surfaceInks (const juce::Component& component, bool ignoreDark);
} // namespace vantorel
