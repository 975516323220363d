#pragma once

#include <juce_graphics/juce_graphics.h>

// Colour functions over the current theme values; pure functions of their arguments and the
// theme.

namespace vantorel
{
// sqrt (0.241 R² + 0.691 G² + 0.068 B²) with the channels in 0..1.
float perceivedBrightness (juce::Colour c);

// Red, green and blue kept, alpha a out of 255 (clamped).
juce::Colour withAlpha255 (juce::Colour c, int alpha);
// Red, green and blue kept, alpha round (255 f) (clamped).
juce::Colour withAlphaFraction (juce::Colour c, float fraction);
// The alpha multiplied by `factor`, rounded and clamped.
juce::Colour withAlphaTimes (juce::Colour c, float factor);
// Red, green and blue multiplied by 1 / k and truncated, alpha kept.
juce::Colour timesInverse (juce::Colour c, float k);

// Lightens for amount >= 0 (each channel x becomes 255 - (255 - x) / (1 + amount)), darkens
// for amount < 0 (x / (1 - amount)); truncated, alpha kept.
juce::Colour shade (juce::Colour c, float amount);

// The ink adjusted to read on the background: lifted towards white on dark backgrounds,
// darkened on light ones.
juce::Colour legibleOn (juce::Colour ink, juce::Colour background);

// palette.background or palette.text, whichever stands out more on the background (the
// background ink on a tie).
juce::Colour contrastingInk (juce::Colour background);

// Passes the colour through theme tint `index`; unchanged while the tint's amount is nil.
juce::Colour applyTint (int index, juce::Colour c);

// The standard fills of panels, cards and wells.
juce::Colour panelFillColour();
juce::Colour cardFillColour();
juce::Colour wellFillColour();

// The modulator editor's adjustment, active only while the theme sets a panel override.
juce::Colour adjustForTheme (juce::Colour c);
} // namespace vantorel
