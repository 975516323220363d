/*
 * Builds fonts from a height, weight, kerning and family slot. Named and free fonts both go
 * through fontFor, which adds the theme's offsets and picks a custom typeface or the embedded one.
 * applyNamedFont and applyFont also record their choice in the component's properties, from which
 * refreshFonts can rebuild the font after the theme, a family slot or a named height changes. The
 * embedded faces can be made ahead on a worker thread, which awaitTypefaces joins.
 */
#include "ui/toolkit/Fonts.h"

#include "state/FactoryResources.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

#include <system_error>
#include <thread>

namespace vantorel
{
namespace
{
// The resource names of the two faces in the built-in resource table (the generator's names for
// the font files the build embeds).
constexpr const char* regularFaceResource = "RobotoRegular_ttf";
constexpr const char* mediumFaceResource = "RobotoMedium_ttf";

// namedFonts points at these variables, so a changed height takes effect at the next namedFont
// call; fonts already set on components keep the old one until refreshed.
float titleFontHeight = 12.75f;
float tabFontHeight = 11.75f;
float chipFontHeight = 10.0f;
float controlFontHeight = 12.25f;
float captionFontHeight = 10.25f;
float footnoteFontHeight = 8.25f;
float switchFontHeight = 13.0f;
float fieldFontHeight = 12.0f;

juce::Typeface::Ptr typefaceFromResource (const char* resourceName)
{
    int size = 0;

    if (const auto* data = builtInFactoryResources().getNamedResource (resourceName, size);
        data != nullptr && size > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t)size))
            return typeface;

    // Only a broken build gets here; draw with the system face rather than with nothing.
    jassertfalse;
    return juce::Font().getTypefacePtr();
}

const NamedFont& namedFontRow (int index)
{
    // An index out of range takes the nearest row: -1 gives the first.
    return namedFonts[(size_t)juce::jlimit (0, namedFontCount - 1, index)];
}
} // namespace

const std::array<NamedFont, namedFontCount> namedFonts{{
    {"Title", &titleFontHeight, true, 0},
    {"Tab", &tabFontHeight, true, 0},
    {"Chip", &chipFontHeight, true, 0},
    {"Control", &controlFontHeight, false, 1},
    {"Caption", &captionFontHeight, false, 2},
    {"Footnote", &footnoteFontHeight, false, 2},
    {"Switch", &switchFontHeight, true, 0},
    {"Field", &fieldFontHeight, false, 1},
}};

// A slot holds a family name to look up in customTypefaces; an empty one means the embedded face.
// The function-local static is built on first use, so callers don't depend on the order in which
// globals are initialised.
std::array<juce::String, 3>& familySlots()
{
    static std::array<juce::String, 3> slots;
    return slots;
}

// Maps a family name to its regular face, first, and its medium face, second.
std::map<juce::String, std::pair<juce::Typeface::Ptr, juce::Typeface::Ptr>>& customTypefaces()
{
    static std::map<juce::String, std::pair<juce::Typeface::Ptr, juce::Typeface::Ptr>> typefaces;
    return typefaces;
}

juce::Typeface::Ptr embeddedTypeface (bool medium)
{
    if (medium)
    {
        // The language runs this initialiser once even with several threads: a caller that arrives
        // while the worker is making the face waits for it, and later calls share the result. The
        // two weights have separate statics, so asking for one doesn't build the other.
        static const juce::Typeface::Ptr mediumFace = typefaceFromResource (mediumFaceResource);
        return mediumFace;
    }

    static const juce::Typeface::Ptr regularFace = typefaceFromResource (regularFaceResource);
    return regularFace;
}

namespace
{
std::thread& typefaceMaker()
{
    // Destroying a std::thread that is still joinable terminates the process, so once a worker was
    // started awaitTypefaces has to run before static objects are destroyed.
    static std::thread maker;
    return maker;
}
} // namespace

void prepareTypefacesInBackground()
{
    auto& maker = typefaceMaker();
    // A thread stays joinable after its work is done until it is joined, so repeated calls start
    // no second one.
    if (maker.joinable())
        return;

    try
    {
        maker = std::thread ([]
                             {
                                 embeddedTypeface (false);
                                 embeddedTypeface (true);
                             });
    }
    catch (const std::system_error&)
    {
        // No thread: the faces are made where they are first used.
    }
}

void awaitTypefaces()
{
    if (auto& maker = typefaceMaker(); maker.joinable())
        maker.join();
}

juce::Font fontFor (float height, bool medium, float kerning, int familySlot)
{
    jassert (juce::isPositiveAndBelow (familySlot, 3));
    // The floor applies after the theme's offset: a height of 10 with an offset of -12 gives 1,
    // not -2.
    const auto h = juce::jmax (1.0f, height + themeMetrics.fontSizeOffset);

    juce::Typeface::Ptr typeface;
    const auto& family = familySlots()[(size_t)juce::jlimit (0, 2, familySlot)];

    if (family.isNotEmpty())
    {
        const auto& custom = customTypefaces();

        if (const auto entry = custom.find (family); entry != custom.end())
            typeface = medium ? entry->second.second : entry->second.first;
    }

    // Reached with null when the slot is empty, its family isn't in the map or the family lacks
    // this weight, so a missing custom face still gives a usable font.
    if (typeface == nullptr)
        typeface = embeddedTypeface (medium);

    return juce::Font (typeface).withHeight (h).withExtraKerningFactor (kerning +
                                                                        themeMetrics.fontKerningOffset);
}

juce::Font namedFont (int index)
{
    const auto& row = namedFontRow (index);
    return fontFor (*row.height, row.medium, 0.0f, row.familySlot);
}

juce::Font tabFont()
{
    return namedFont (namedFontTab);
}

void setComponentFont (juce::Component& component, const juce::Font& font)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        label->setFont (font);
    }
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
    {
        editor->setFont (font);
        // setFont affects only text entered from now on; this call restyles what the editor
        // already holds. Components other than labels and editors are left as they are.
        editor->applyFontToAllText (font);
    }
}

void applyNamedFont (juce::Component& component, int index)
{
    component.getProperties().set (styleKeys::vantorelFontNamed, index);
    setComponentFont (component, namedFont (index));
}

void applyFont (juce::Component& component, float height, bool medium, float kerning, int familySlot)
{
    auto& properties = component.getProperties();
    // A negative name index makes fontFromProperties read the four values below instead of a named
    // row, and overrides an earlier applyNamedFont.
    properties.set (styleKeys::vantorelFontNamed, -1);
    properties.set (styleKeys::vantorelFontHeight, (double)height);
    properties.set (styleKeys::vantorelFontMedium, medium);
    properties.set (styleKeys::vantorelFontKerning, (double)kerning);
    properties.set (styleKeys::vantorelFontRole, familySlot);
    setComponentFont (component, fontFor (height, medium, kerning, familySlot));
}

juce::Font fontFromProperties (const juce::Component& component)
{
    const auto& properties = component.getProperties();
    const int named = properties.getWithDefault (styleKeys::vantorelFontNamed, -1);

    // Named fonts are looked up again by index, so they follow changed heights. Without any stored
    // properties the result is height 10, regular, slot 1.
    if (named >= 0)
        return namedFont (juce::jmin (named, namedFontCount - 1));

    return fontFor ((float)(double)properties.getWithDefault (styleKeys::vantorelFontHeight, 10.0),
                    properties.getWithDefault (styleKeys::vantorelFontMedium, false),
                    (float)(double)properties.getWithDefault (styleKeys::vantorelFontKerning, 0.0),
                    juce::jlimit (0, 2, (int)properties.getWithDefault (styleKeys::vantorelFontRole, 1)));
}

void refreshFonts (juce::Component& component)
{
    // Only components that went through applyNamedFont or applyFont carry this property; others
    // keep the font they have.
    if (component.getProperties().contains (styleKeys::vantorelFontNamed))
    {
        setComponentFont (component, fontFromProperties (component));
        // Called directly because the bounds haven't changed, so the framework wouldn't lay the
        // component out again for the new font.
        component.resized();
    }
    else if (dynamic_cast<juce::ComboBox*> (&component) != nullptr)
    {
        // A combo box has its look and feel position its text label in resized, which also sets
        // the label's font.
        component.resized();
    }

    // The walk covers the whole tree below, whether or not this component had a font of its own.
    for (auto* child : component.getChildren())
        refreshFonts (*child);

    component.repaint();
}
} // namespace vantorel
