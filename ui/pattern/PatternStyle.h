#pragma once

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"

// The pattern page's names for the theme palette, read at paint time so a theme change followed
// by a repaint recolours the page.
namespace vantorel::patternstyle
{
inline juce::Colour background() { return palette.background; }
inline juce::Colour text() { return palette.text; }
inline juce::Colour mutedText() { return palette.textMuted; }
inline juce::Colour outline() { return palette.outline; }
inline juce::Colour warm() { return palette.accentWarm; }
inline juce::Colour accent() { return palette.accent; }
inline juce::Colour red() { return palette.danger; }
inline juce::Colour cyan() { return palette.modAccent; }
inline juce::Colour darkest() { return palette.inset; }
inline juce::Colour blackKey() { return palette.patternBack; }
inline juce::Colour whiteKey() { return palette.patternMuted; }

// The toolkit's theme keeps no corners for inset panels and notes; the page's are fixed.
constexpr float panelCorner = 4.0f;
constexpr float noteCorner = 1.5f;

inline juce::Font toolbarFont() { return fontFor (11.75f, true, 0.0f, 0); }
inline juce::Font controlFont() { return fontFor (12.25f, false, 0.0f, 1); }
inline juce::Font captionFont() { return fontFor (10.25f, false, 0.0f, 2); }
} // namespace vantorel::patternstyle
