#pragma once

#include "ui/toolkit/Theme.h"

// The colour roles the routing pages name, as entries of the theme palette. Read at paint time,
// so a theme change shows on the next repaint.

namespace vantorel::routingColours
{
inline juce::Colour text() { return palette.text; }
inline juce::Colour secondaryText() { return palette.itemText; }
inline juce::Colour dimText() { return palette.textMuted; }
inline juce::Colour outline() { return palette.outline; }
inline juce::Colour edge() { return palette.cardEdge; }
inline juce::Colour accent() { return palette.accent; }
inline juce::Colour cyan() { return palette.modAccent; }
inline juce::Colour secondCyan() { return palette.signalAccent; }
inline juce::Colour routeTrack() { return palette.rowFill; }
inline juce::Colour coral() { return palette.accentWarm; }
inline juce::Colour steel() { return palette.curveLine; }
inline juce::Colour well() { return palette.cellFill; }
inline juce::Colour raisedWell() { return palette.panelRaised; }
inline juce::Colour deep() { return palette.inset; }
inline juce::Colour boxFill() { return palette.nodeFill; }

inline float chipCornerRadius() { return themeMetrics.comboCorner; }
inline float barCornerRadius() { return themeMetrics.trackCorner; }
} // namespace vantorel::routingColours
