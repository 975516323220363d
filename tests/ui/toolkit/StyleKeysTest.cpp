/*
 * Checks the style marks that components carry in their properties and the colour and text
 * decisions drawn from them. A mark is set on some component of a small parent chain, and a query
 * on the leaf walks outwards to find it. The queries differ in what ends the walk: some go on past
 * a false value, some stop at the nearest mark, and isDimExempt() looks at the component alone.
 * Colour results also depend on the palette in force, so the order of theme changes and queries
 * matters.
 */
#include "ui/toolkit/StyleKeys.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/Accents.h"

namespace vantorel
{
namespace
{
namespace keys = styleKeys;

// A chain of components, outermost first, each the parent of the next.
struct Chain
{
    // Needs a depth of at least 1 for leaf(), which dereferences the last entry; index 0 is the
    // outermost component.
    explicit Chain (int depth)
    {
        for (int i = 0; i < depth; ++i)
        {
            components.add (new juce::Component());
            if (i > 0)
                components[i - 1]->addAndMakeVisible (components[i]);
        }
    }

    ~Chain()
    {
        // Deletes the innermost component first, so a child goes while its parent still exists.
        for (int i = components.size(); --i >= 0;)
            components.remove (i);
    }

    juce::Component& operator[] (int i) { return *components[i]; }
    juce::Component& leaf() { return *components.getLast(); }

    juce::OwnedArray<juce::Component> components;
};

using StyleKeys = test::ToolkitTest;

TEST_F (StyleKeys, KeysAreStoredUnderTheirOwnNamesAndReadFalseWhenAbsent)
{
    const juce::Identifier* all[] = {
        &keys::vantorelFontNamed,
        &keys::vantorelFontHeight,
        &keys::vantorelFontMedium,
        &keys::vantorelFontKerning,
        &keys::vantorelFontRole,
        &keys::drawerSurface,
        &keys::standingSurface,
        &keys::darkSurface,
        &keys::lowerPanel,
        &keys::panelLabel,
        &keys::flatFields,
        &keys::panelAccent,
        &keys::vantorelPanelAccentSource,
        &keys::occludesBelow,
        &keys::plainCase,
        &keys::textOnly,
        &keys::accentOnHover,
        &keys::navigationTab,
        &keys::flushTab,
        &keys::litBothStates,
        &keys::hideArrow,
        &keys::noChrome,
        &keys::liveHovered,
        &keys::bipolar,
        &keys::pieDial,
        &keys::pieDialBipolar,
        &keys::flushSides,
        &keys::squareCorners,
        &keys::textIndent,
        &keys::moduleOff,
        &keys::moduleDimExempt,
    };
    // A hand-written count, so that a row dropped from or added to the list above is noticed.
    EXPECT_EQ (std::size (all), 31u);
    EXPECT_EQ (keys::drawerSurface.toString(), "drawerSurface");
    EXPECT_EQ (keys::vantorelPanelAccentSource.toString(), "vantorelPanelAccentSource");

    juce::Component plain;
    for (const auto* key : all)
        EXPECT_FALSE (styleFlag (plain, *key)) << key->toString();

    // The queries accept a null component and answer false, so callers may pass a parent without
    // testing it.
    EXPECT_FALSE (styleFlag (nullptr, keys::textOnly));
    EXPECT_FALSE (sitsOnDrawer (nullptr));
    EXPECT_FALSE (isModuleOff (nullptr));
    EXPECT_EQ (styleInt (plain, keys::textIndent, 0), 0);

    setStyleFlag (plain, keys::textOnly, true);
    EXPECT_TRUE (styleFlag (plain, keys::textOnly));
    // Read through the literal name, which shows that the flag sits in the ordinary component
    // properties where a plain string finds it.
    EXPECT_TRUE ((bool)plain.getProperties()["textOnly"]);
}

TEST_F (StyleKeys, PlainCaseIsInheritedAndAFalseValueDoesNotStopTheWalk)
{
    Chain chain (3);
    EXPECT_EQ (displayCase (chain.leaf(), "Cutoff"), "CUTOFF");

    // The false on the middle component is nearer to the leaf, yet the walk goes on to the outer
    // true. moduleOff works the other way round: there a nearer false wins.
    setStyleFlag (chain[1], keys::plainCase, false);
    setStyleFlag (chain[0], keys::plainCase, true);
    EXPECT_EQ (displayCase (chain.leaf(), "Cutoff"), "Cutoff");
    EXPECT_EQ (displayCase (nullptr, "Cutoff"), "CUTOFF");
}

TEST_F (StyleKeys, TheNearestSurfaceMarkDecides)
{
    // 0: standing rack, 1: drawer, 2: control.
    Chain drawerInStanding (3);
    setStyleFlag (drawerInStanding[0], keys::standingSurface, true);
    setStyleFlag (drawerInStanding[1], keys::drawerSurface, true);
    // The drawer is nearer than the standing rack, so the panel surface is denied.
    EXPECT_FALSE (sitsOnPanelSurface (drawerInStanding.leaf(), false));
    EXPECT_TRUE (sitsOnDrawer (drawerInStanding.leaf()));

    Chain standingInDrawer (3);
    setStyleFlag (standingInDrawer[0], keys::drawerSurface, true);
    setStyleFlag (standingInDrawer[1], keys::standingSurface, true);
    EXPECT_TRUE (sitsOnPanelSurface (standingInDrawer.leaf(), false));
    // Unlike the panel question, this one is not settled by the nearest mark: the drawer further
    // out still counts behind the standing surface.
    EXPECT_TRUE (sitsOnDrawer (standingInDrawer.leaf()));

    // A dark area inside the standing panel stops the walk unless it is ignored.
    setStyleFlag (standingInDrawer[2], keys::darkSurface, true);
    EXPECT_FALSE (sitsOnPanelSurface (standingInDrawer.leaf(), false));
    EXPECT_TRUE (sitsOnPanelSurface (standingInDrawer.leaf(), true));
    EXPECT_FALSE (sitsOnStandingSurface (standingInDrawer.leaf()));

    // A lowerPanel mark on the parent gives yes. A standingSurface mark nearer by, here on the
    // leaf itself, turns the answer to no, whatever the function's name suggests.
    Chain lower (2);
    setStyleFlag (lower[0], keys::lowerPanel, true);
    EXPECT_TRUE (sitsOnStandingSurface (lower.leaf()));
    setStyleFlag (lower[1], keys::standingSurface, true);
    EXPECT_FALSE (sitsOnStandingSurface (lower.leaf()));
}

TEST_F (StyleKeys, AnExemptControlIsNotDimmedButItsSiblingsAre)
{
    // Locals are destroyed in reverse, so inner goes before exempt, and section, the outermost
    // parent, goes last.
    juce::Component section, exempt, sibling, inner;
    section.addAndMakeVisible (exempt);
    section.addAndMakeVisible (sibling);
    exempt.addAndMakeVisible (inner);
    section.getProperties().set (keys::moduleOff, true);
    setStyleFlag (exempt, keys::moduleDimExempt, true);

    EXPECT_TRUE (isModuleOff (section));
    EXPECT_TRUE (isModuleOff (sibling));
    EXPECT_FALSE (isModuleOff (exempt));
    // The walk from inner meets the exemption before it reaches the section's moduleOff. The
    // exemption is thus effective for children, although isDimExempt() below reports only the
    // component that carries the mark.
    EXPECT_FALSE (isModuleOff (inner));
    EXPECT_TRUE (isDimExempt (exempt));
    EXPECT_FALSE (isDimExempt (inner));

    const auto accent = palette.accent;
    EXPECT_EQ (dimIfModuleOff (inner, accent), accent);
    const auto dimmed = dimIfModuleOff (sibling, accent);
    // Dimming sets the saturation to about 0.06 whatever it was, scales the brightness by 0.7 and
    // leaves alpha alone. The tolerance absorbs the rounding to 8-bit channels.
    EXPECT_NEAR (dimmed.getSaturation(), 0.06f, 0.01f);
    EXPECT_NEAR (dimmed.getBrightness(), accent.getBrightness() * 0.7f, 0.01f);
    EXPECT_EQ (dimmed.getAlpha(), accent.getAlpha());

    // A nearer moduleOff false switches the module back on.
    sibling.getProperties().set (keys::moduleOff, false);
    EXPECT_FALSE (isModuleOff (sibling));
}

TEST_F (StyleKeys, PanelAccentsFollowTheThemeAndTheDrawer)
{
    Chain chain (3);
    // Passing the palette's own field lets the mark follow that theme colour: the two themes
    // applied below give different values without the accent being set again.
    setPanelAccent (chain[0], palette.modAccent);

    applyBasePalette();
    EXPECT_EQ (panelAccentOf (chain[0]).getARGB(), 0xff3fd6f0u);
    applyTheme ("dark");
    EXPECT_EQ (panelAccentOf (chain[0]).getARGB(), 0xff3cddffu);

    // Off the drawer every control takes the main accent; on it, the inherited panel accent.
    EXPECT_EQ (accentFor (chain.leaf()), palette.accent);
    setStyleFlag (chain[1], keys::drawerSurface, true);
    EXPECT_EQ (inheritedPanelAccent (chain.leaf()), palette.modAccent);
    EXPECT_EQ (accentFor (chain.leaf()), palette.modAccent);

    Chain unmarked (2);
    setStyleFlag (unmarked[0], keys::drawerSurface, true);
    // Without a panel accent the two queries fall back differently: accentFor() on a drawer gives
    // defaultAccent, panelAccentOf() the palette's main accent.
    EXPECT_EQ (accentFor (unmarked.leaf()), defaultAccent);
    EXPECT_EQ (panelAccentOf (unmarked.leaf()), palette.accent);

    // A plain colour mark, and a source address that is no theme colour, read the stored value.
    unmarked[0].getProperties().set (keys::panelAccent, (int)0xff112233u);
    EXPECT_EQ (inheritedPanelAccent (unmarked.leaf()).getARGB(), 0xff112233u);
    unmarked[0].getProperties().set (keys::vantorelPanelAccentSource, (juce::int64)12345);
    EXPECT_EQ (panelAccentOf (unmarked[0]).getARGB(), 0xff112233u);

    // The chain sits on a drawer with modAccent, which the lit state uses. The second case takes
    // the main accent instead, at alpha 191 of 255, about three quarters.
    EXPECT_EQ (toggleColour (chain.leaf(), true, false), palette.modAccent);
    EXPECT_EQ (toggleColour (chain.leaf(), false, true), palette.accent.withAlpha ((juce::uint8)191));
    EXPECT_EQ (toggleColour (chain.leaf(), false, false), palette.outline);
}

TEST_F (StyleKeys, SurfaceInksPickThePanelSetOnTheStandingPanel)
{
    Chain chain (2);
    auto inks = surfaceInks (chain.leaf(), false);
    EXPECT_FALSE (inks.onPanel);
    EXPECT_EQ (inks.accent, palette.accent);
    EXPECT_EQ (inks.secondary, palette.textMuted);

    setStyleFlag (chain[0], keys::standingSurface, true);
    // The inks are a snapshot, so they have to be fetched again after the mark changes.
    inks = surfaceInks (chain.leaf(), false);
    EXPECT_TRUE (inks.onPanel);
    EXPECT_EQ (inks.accent, palette.standingAccent);
    EXPECT_EQ (inks.primary, palette.standingText);
}
} // namespace
} // namespace vantorel
