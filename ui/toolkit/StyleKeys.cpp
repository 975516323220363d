/*
 * Defines the property keys and the questions painting code asks about them. A flag is read either
 * from one component or by walking from it up through its parents until a deciding mark is found.
 * The walks differ in which marks end them and in whether a stored false counts, so setting a flag
 * to false is not always the same as leaving it out. Reference overloads forward to the pointer
 * versions, which accept null.
 */
#include "ui/toolkit/StyleKeys.h"

namespace vantorel
{
namespace styleKeys
{
// These are built during static initialisation, in no fixed order relative to other source files,
// so static initialisers elsewhere must not rely on them.
const juce::Identifier vantorelFontNamed ("vantorelFontNamed");
const juce::Identifier vantorelFontHeight ("vantorelFontHeight");
const juce::Identifier vantorelFontMedium ("vantorelFontMedium");
const juce::Identifier vantorelFontKerning ("vantorelFontKerning");
const juce::Identifier vantorelFontRole ("vantorelFontRole");
const juce::Identifier drawerSurface ("drawerSurface");
const juce::Identifier standingSurface ("standingSurface");
const juce::Identifier darkSurface ("darkSurface");
const juce::Identifier lowerPanel ("lowerPanel");
const juce::Identifier panelLabel ("panelLabel");
const juce::Identifier flatFields ("flatFields");
const juce::Identifier panelAccent ("panelAccent");
const juce::Identifier vantorelPanelAccentSource ("vantorelPanelAccentSource");
const juce::Identifier occludesBelow ("occludesBelow");
const juce::Identifier plainCase ("plainCase");
const juce::Identifier textOnly ("textOnly");
const juce::Identifier accentOnHover ("accentOnHover");
const juce::Identifier navigationTab ("navigationTab");
const juce::Identifier flushTab ("flushTab");
const juce::Identifier litBothStates ("litBothStates");
const juce::Identifier hideArrow ("hideArrow");
const juce::Identifier noChrome ("noChrome");
const juce::Identifier liveHovered ("liveHovered");
const juce::Identifier bipolar ("bipolar");
const juce::Identifier pieDial ("pieDial");
const juce::Identifier pieDialBipolar ("pieDialBipolar");
const juce::Identifier flushSides ("flushSides");
const juce::Identifier squareCorners ("squareCorners");
const juce::Identifier textIndent ("textIndent");
const juce::Identifier moduleOff ("moduleOff");
const juce::Identifier moduleDimExempt ("moduleDimExempt");
} // namespace styleKeys

namespace
{
bool flagOn (const juce::Component& component, const juce::Identifier& key)
{
    return (bool)component.getProperties().getWithDefault (key, false);
}
} // namespace

bool styleFlag (const juce::Component& component, const juce::Identifier& key)
{
    return flagOn (component, key);
}

bool styleFlag (const juce::Component* component, const juce::Identifier& key)
{
    return component != nullptr && flagOn (*component, key);
}

void setStyleFlag (juce::Component& component, const juce::Identifier& key, bool value)
{
    // Stores false as a value instead of removing the key, which matters to isModuleOff. Nothing
    // here repaints the component; that is left to the caller.
    component.getProperties().set (key, value);
}

int styleInt (const juce::Component& component, const juce::Identifier& key, int absent)
{
    return (int)component.getProperties().getWithDefault (key, absent);
}

juce::String upperCased (const juce::String& text)
{
    return text.toUpperCase();
}

juce::String displayCase (const juce::Component* component, const juce::String& text)
{
    // A plainCase mark on any ancestor keeps the text as it is. A null component skips the loop,
    // so its text is upper-cased.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (flagOn (*c, styleKeys::plainCase))
            return text;

    return upperCased (text);
}

juce::String displayCase (const juce::Component& component, const juce::String& text)
{
    return displayCase (&component, text);
}

bool sitsOnDrawer (const juce::Component* component)
{
    // A mark stored as false is passed over like an absent one, so a drawer further up still
    // counts.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (flagOn (*c, styleKeys::drawerSurface))
            return true;

    return false;
}

bool sitsOnDrawer (const juce::Component& component)
{
    return sitsOnDrawer (&component);
}

bool sitsOnPanelSurface (const juce::Component* component, bool ignoreDark)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        // The order decides when one component carries several marks: drawer before dark before
        // standing. One marked both dark and standing answers false, or true with ignoreDark.
        if (flagOn (*c, styleKeys::drawerSurface))
            return false;
        if (!ignoreDark && flagOn (*c, styleKeys::darkSurface))
            return false;
        if (flagOn (*c, styleKeys::standingSurface))
            return true;
    }

    return false;
}

bool sitsOnPanelSurface (const juce::Component& component, bool ignoreDark)
{
    return sitsOnPanelSurface (&component, ignoreDark);
}

// Despite the name, a standingSurface mark answers false here and lowerPanel answers true.
// drawerSurface is not consulted, so the walk passes through a drawer.
bool sitsOnStandingSurface (const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (flagOn (*c, styleKeys::standingSurface) || flagOn (*c, styleKeys::darkSurface))
            return false;
        if (flagOn (*c, styleKeys::lowerPanel))
            return true;
    }

    return false;
}

bool sitsOnStandingSurface (const juce::Component& component)
{
    return sitsOnStandingSurface (&component);
}

bool isModuleOff (const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        // Tested before moduleOff, so a component carrying both marks counts as on. The exemption
        // also covers its children, unless a nearer moduleOff value ends the walk first.
        if (flagOn (*c, styleKeys::moduleDimExempt))
            return false;
        // The pointer tells an absent key from a stored false. A child with moduleOff false inside
        // a module with moduleOff true therefore counts as on, which a plain flag test would miss.
        if (const auto* value = c->getProperties().getVarPointer (styleKeys::moduleOff))
            return (bool)*value;
    }

    return false;
}

bool isModuleOff (const juce::Component& component)
{
    return isModuleOff (&component);
}

// Looks at the component alone: the child of an exempt component is not exempt by this test,
// although isModuleOff stops at that parent.
bool isDimExempt (const juce::Component* component)
{
    return styleFlag (component, styleKeys::moduleDimExempt);
}

bool isDimExempt (const juce::Component& component)
{
    return isDimExempt (&component);
}
} // namespace vantorel
