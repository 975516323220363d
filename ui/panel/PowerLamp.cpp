#include "ui/panel/PowerLamp.h"

#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
juce::Rectangle<float> circleOf (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

void paintPowerLamp (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool on, bool hovered,
                     float press)
{
    const auto l = 0.8f * std::min (area.getWidth(), area.getHeight());
    if (l <= 0.0f)
        return;

    const auto centre = area.getCentre();
    const auto e = std::sin (juce::MathConstants<float>::pi * juce::jlimit (0.0f, 1.0f, press));

    if (!on)
    {
        const auto ring = applyTint (6, timesInverse (colour, hovered ? 1.3f : 1.45f)).withAlpha ((juce::uint8) (hovered ? 255 : 204));
        g.setColour (ring);
        g.drawEllipse (circleOf (centre, 0.6f * l), std::max (1.0f, 0.12f * l));
        return;
    }

    const auto glowRadius = (0.95f + 0.35f * e + (hovered ? 0.12f : 0.0f)) * l;
    juce::ColourGradient glow (withAlphaFraction (colour, 0.42f + 0.3f * e), centre,
                               colour.withAlpha ((juce::uint8) 0), centre.translated (glowRadius, 0.0f), true);
    g.setGradientFill (glow);
    g.fillEllipse (circleOf (centre, 2.0f * glowRadius));

    g.setColour (applyTint (7, shade (colour, 0.15f + 0.4f * e)));
    g.fillEllipse (circleOf (centre, 0.68f * l));

    g.setColour (colour.interpolatedWith (juce::Colours::white, 0.55f).withAlpha ((juce::uint8) 230));
    g.fillEllipse (circleOf (centre, 0.76f * 0.48f * l));
}
} // namespace vantorel
