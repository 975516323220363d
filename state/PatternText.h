#pragma once

#include "engine/modulation/Pattern.h"

#include <juce_core/juce_core.h>

#include <vector>

// The short text form the factory patterns are written in. Positions and lengths are in steps
// (sixteenth notes, 1260 ticks) and may have fractions for off-grid and tuplet timing.
//
// Note text: items separated by single spaces, each "start:name[:length[:level]]"
// (length 1 step and level 0.8 when absent). Lane text: items "position:value[:shape[:tension]]"
// with shape "c" curve, "h" hold or "l" line (curve for anything else) and tension 0 when
// absent. Items with fewer than two fields are skipped.

namespace vantorel
{
// In text order, not sanitised.
std::vector<PatternNote> parseNoteText (const juce::String& text);
std::vector<LanePoint> parseLaneText (const juce::String& text);

// "C3" is 48, "C4" 60; a letter A-G in either case, then "#" or a lower-case "b", then the
// octave. Empty names and other letters give 48; the result is clamped to 24..84.
int noteNameToMidi (const juce::String& name);

// `count` notes spread evenly over `span` steps from `start`: note i starts at
// start + i * span / count, takes name i and level i (each list repeating), and lasts
// lengthFactor * span / count. Positions and lengths are written with six decimals.
juce::String evenNotesText (double start, double span, int count, const juce::StringArray& names,
                            const std::vector<float>& levels, double lengthFactor);

// The Euclidean rhythm of `hits` in a cycle of `cycle` over `steps` steps: one-step "C3" notes,
// `accent` on the first step of every cycle and 0.7 on the other hits.
juce::String euclidNotesText (int hits, int cycle, int steps, float accent);

// A hold point per step: point i at step i with value i.
juce::String holdLaneText (const std::vector<float>& values);
} // namespace vantorel
