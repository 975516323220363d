/*
 * Colour arithmetic for painters: brightness, alpha, shading, ink choice and theme fills. The
 * channel helpers work on 8-bit values, truncate fractions and keep alpha. The functions that read
 * the palette or extras do so on each call, so a stored result goes out of date when the theme
 * changes.
 */
#include "ui/toolkit/ThemeColours.h"

#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
namespace
{
juce::uint8 truncatedChannel (float x)
{
    return (juce::uint8)juce::jlimit (0, 255, (int)x);
}

template <typename Channel> juce::Colour mapChannels (juce::Colour c, Channel&& channel)
{
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

// The weights sum to 1, so black gives 0 and white 1; pure green gives about 0.83, pure blue about
// 0.26. Alpha is ignored.
float perceivedBrightness (juce::Colour c)
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour withAlpha255 (juce::Colour c, int alpha)
{
    // The cast selects the 8-bit overload; the float one expects 0 to 1.
    return c.withAlpha ((juce::uint8)juce::jlimit (0, 255, alpha));
}

juce::Colour withAlphaFraction (juce::Colour c, float fraction)
{
    return withAlpha255 (c, juce::roundToInt (255.0f * fraction));
}

// Scales the existing alpha, where withAlphaFraction replaces it: alpha 128 times 0.5 gives 64.
juce::Colour withAlphaTimes (juce::Colour c, float factor)
{
    return withAlpha255 (c, juce::roundToInt ((float)c.getAlpha() * factor));
}

juce::Colour timesInverse (juce::Colour c, float k)
{
    const auto factor = 1.0f / k;
    return mapChannels (c, [factor] (juce::uint8 x) { return truncatedChannel ((float)x * factor); });
}

// Positive amounts shrink the distance to white, negative ones the value itself: channel 100
// becomes 151 at 0.5 and 66 at -0.5.
juce::Colour shade (juce::Colour c, float amount)
{
    if (amount >= 0.0f)
        return mapChannels (c, [amount] (juce::uint8 x)
                            { return truncatedChannel (255.0f - (255.0f - (float)x) / (1.0f + amount)); });

    return mapChannels (c,
                        [amount] (juce::uint8 x) { return truncatedChannel ((float)x / (1.0f - amount)); });
}

juce::Colour legibleOn (juce::Colour ink, juce::Colour background)
{
    if (perceivedBrightness (background) < 0.55f)
        return ink.interpolatedWith (juce::Colours::white, 0.25f);

    // A channel of 200 becomes 129; alpha stays, whereas the mix with white above also moves alpha
    // towards opaque.
    return mapChannels (ink, [] (juce::uint8 x) { return truncatedChannel ((float)x * 0.64516133f); });
}

juce::Colour contrastingInk (juce::Colour background)
{
    const auto brightness = perceivedBrightness (background);
    const auto darkDistance = std::abs (perceivedBrightness (palette.background) - brightness);
    const auto lightDistance = std::abs (perceivedBrightness (palette.text) - brightness);
    // A tie picks the background colour. With the start-up palette the choice flips near
    // brightness 0.52.
    return darkDistance >= lightDistance ? palette.background : palette.text;
}

juce::Colour applyTint (int index, juce::Colour c)
{
    if (!juce::isPositiveAndBelow (index, themeTintCount))
        return c;

    const auto& tint = themeExtras.tints[(size_t)index];

    if (tint.amount <= 0.001f)
        return c;

    // Interpolation blends alpha too, so the original alpha is put back.
    return c.interpolatedWith (tint.colour, juce::jlimit (0.0f, 1.0f, tint.amount)).withAlpha (c.getAlpha());
}

juce::Colour panelFillColour()
{
    return applyTint (0, palette.panel.interpolatedWith (palette.panelRaised, 0.22f));
}

juce::Colour cardFillColour()
{
    return applyTint (1, palette.panel.interpolatedWith (palette.panelRaised, 0.24f));
}

juce::Colour wellFillColour()
{
    // Tint 2 goes on top of a panel fill that already carries tint 0.
    return applyTint (2, panelFillColour());
}

juce::Colour adjustForTheme (juce::Colour c)
{
    // Only the override's alpha matters here: zero, the reset value, turns the adjustment off.
    if (themeExtras.panelOverride.getAlpha() == 0)
        return c;

    const auto saturated = c.withSaturation (juce::jmin (1.0f, c.getSaturation() * 1.15f));
    return saturated.withBrightness (juce::jmin (1.0f, saturated.getBrightness() * 0.7f));
}
} // namespace vantorel
