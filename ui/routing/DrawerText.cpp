/*
 * Opens popup menus at the mouse and derives display words and colours from parameter ids, source
 * indices and the theme. The id functions build on each other: the id is split at dashes and each
 * word is then prettified alone. Colours are computed on every call, so they follow the current
 * theme metrics.
 */
#include "ui/routing/DrawerText.h"

#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
void showMenuAtMouse (juce::PopupMenu& menu, juce::Component* anchor, std::function<void (int)> callback)
{
    // A component's look and feel is its own or its nearest ancestor's, else the default.
    menu.setLookAndFeel (anchor != nullptr ? &anchor->getLookAndFeel() : nullptr);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    if (! juce::approximatelyEqual (scale, 1.0f))
        mouse /= scale;

    auto options = juce::PopupMenu::Options()
                       .withTargetScreenArea ({ juce::roundToInt (mouse.x), juce::roundToInt (mouse.y), 1, 1 })
                       .withMinimumWidth (180)
                       .withMaximumNumColumns (1);
    if (anchor != nullptr)
        options = options.withDeletionCheck (*anchor);

    // The call returns before a choice is made, so the callback is moved into the lambda to
    // outlive this function. An empty callback is tolerated.
    menu.showMenuAsync (options, [callback = std::move (callback)] (int result) {
        if (callback)
            callback (result);
    });
}

juce::String prettyIdWord (const juce::String& word)
{
    int digitsStart = word.length();
    while (digitsStart > 0 && juce::CharacterFunctions::isDigit (word[digitsStart - 1]))
        --digitsStart;

    // A word without trailing digits, or made of digits alone such as "12", has nothing to split.
    if (digitsStart == 0 || digitsStart == word.length())
        return word.toUpperCase();
    return word.substring (0, digitsStart).toUpperCase() + " " + word.substring (digitsStart);
}

juce::String prettyParameterId (const juce::String& id)
{
    if (id.isEmpty())
        return {};

    juce::StringArray words;
    words.addTokens (id, "-", {});
    for (auto& w : words)
        w = prettyIdWord (w);
    return words.joinIntoString (" ");
}

juce::Colour sourceColourAt (int index)
{
    if (index < 0 || index > 51)
        return routingColours::secondCyan();

    // Single precision on purpose: the hues are defined by this arithmetic.
    const float h = std::fmod ((float) (index - 4) * 0.618034f + 0.9371428f + 1000.0f, 1.0f);
    // Squeezes h from 0..1 into hues of about 25 to 200 degrees. Index 4 has h = 0.937, so hue
    // 0.525. The added 1000 keeps fmod's argument positive for indices below 4.
    const float hue = h * 0.4861111f + 0.06944445f;
    return juce::Colour::fromHSV (hue, themeMetrics.sourceSaturation, themeMetrics.sourceBrightness, 1.0f);
}

juce::Colour dividerColour()
{
    const float x = themeMetrics.dividerAlpha;
    // An alpha of 0.2 becomes 51; values outside 0..1 are pinned to the ends before the cast.
    const int alpha = x <= 0.0f ? 0 : x >= 1.0f ? 255 : (int) std::nearbyint (x * 255.0f);
    return palette.outline.withAlpha ((juce::uint8) alpha);
}
} // namespace vantorel
