/*
 * Picks accent and ink colours for a component from its style properties, its ancestors and the
 * current theme. A panel accent is stored as two properties, a colour value and the address of the
 * theme colour it came from; reads try the address first, so they return whatever that theme
 * colour holds now. Accent lookups for the drawer climb the parents to the nearest mark, and
 * dimming for a switched-off module is applied last. Colours are returned by value, so callers
 * must ask again after a theme change.
 */
#include "ui/toolkit/Accents.h"

#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cstdint>

namespace vantorel
{
namespace
{
// The theme colour a panel-accent mark points at, or null when the address is not one of the
// process-wide theme colours (a mark set by hand), so nothing else is ever read through it.
const juce::Colour* themeColourAt (juce::int64 address)
{
    const auto a = (std::uintptr_t)address;
    const auto paletteStart = reinterpret_cast<std::uintptr_t> (&palette);

    // The whole colour must fit before the end of the palette, so an address in its last few bytes
    // fails even though it lies inside.
    const bool inPalette = a >= paletteStart &&
                           a + sizeof (juce::Colour) <= paletteStart + sizeof (Palette) &&
                           (a - paletteStart) % alignof (juce::Colour) == 0;

    if (inPalette || a == reinterpret_cast<std::uintptr_t> (&defaultAccent) ||
        a == reinterpret_cast<std::uintptr_t> (&defaultOutline))
        return reinterpret_cast<const juce::Colour*> (a);

    return nullptr;
}
} // namespace

juce::Colour dimIfModuleOff (const juce::Component* component, juce::Colour colour)
{
    if (!isModuleOff (component))
        return colour;

    // Brightness is capped at 1: a colour at 0.8 with a factor of 1.5 would reach 1.2 and is held
    // at 1.0.
    const auto desaturated = colour.withSaturation (themeExtras.dimSaturation);
    return desaturated.withBrightness (
        juce::jmin (1.0f, desaturated.getBrightness() * themeExtras.dimBrightness));
}

juce::Colour dimIfModuleOff (const juce::Component& component, juce::Colour colour)
{
    return dimIfModuleOff (&component, colour);
}

void setPanelAccent (juce::Component& component, const juce::Colour& role)
{
    auto& properties = component.getProperties();
    // Opaque colours turn negative as int, 0xff336699 becoming -13408615; the cast back through
    // uint32 in panelAccentOf restores the same bits.
    properties.set (styleKeys::panelAccent, (int)role.getARGB());
    properties.set (styleKeys::vantorelPanelAccentSource,
                    (juce::int64) reinterpret_cast<std::uintptr_t> (&role));
}

juce::Colour panelAccentOf (const juce::Component* component)
{
    if (component == nullptr)
        return palette.accent;

    const auto& properties = component->getProperties();

    // An accepted address wins over the stored value, so changing panelAccent alone has no effect
    // on a component marked through setPanelAccent.
    if (const auto* source = properties.getVarPointer (styleKeys::vantorelPanelAccentSource))
        if (const auto* role = themeColourAt ((juce::int64)*source))
            return *role;

    if (const auto* accent = properties.getVarPointer (styleKeys::panelAccent))
        return juce::Colour ((juce::uint32) (int)*accent);

    return palette.accent;
}

juce::Colour panelAccentOf (const juce::Component& component)
{
    return panelAccentOf (&component);
}

juce::Colour inheritedPanelAccent (const juce::Component* component)
{
    // The walk starts at the component itself and tests only panelAccent, so an ancestor carrying
    // just the source address is passed over.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (styleKeys::panelAccent))
            return panelAccentOf (c);

    return defaultAccent;
}

juce::Colour inheritedPanelAccent (const juce::Component& component)
{
    return inheritedPanelAccent (&component);
}

juce::Colour accentFor (const juce::Component* component)
{
    return dimIfModuleOff (component,
                           sitsOnDrawer (component) ? inheritedPanelAccent (component) : palette.accent);
}

juce::Colour accentFor (const juce::Component& component)
{
    return accentFor (&component);
}

juce::Colour toggleColour (const juce::Component* component, bool on, bool emphasised)
{
    if (on)
        return accentFor (component);

    // The off colours skip the module dimming; only the on colour gets it, through accentFor.
    return emphasised ? withAlpha255 (palette.accent, 191) : palette.outline;
}

juce::Colour toggleColour (const juce::Component& component, bool on, bool emphasised)
{
    return toggleColour (&component, on, emphasised);
}

SurfaceInks surfaceInks (const juce::Component* component, bool ignoreDark)
{
    if (sitsOnPanelSurface (component, ignoreDark))
        return {palette.standingAccent, palette.standingTextMuted, palette.standingText, true};

    return {palette.accent, palette.textMuted, palette.text, false};
}

SurfaceInks surfaceInks (const juce::Component& component, bool ignoreDark)
{
    return surfaceInks (&component, ignoreDark);
}
} // namespace vantorel
