#pragma once

#include "ui/toolkit/ControlSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// Which controls each effect type shows on its card and in the slot editor, bound to a slot's
// parameters, and the two readouts of their own (SHIFT frequency, synced DELAY time).

namespace vantorel
{
// Positions in the type's parameter list: main for the editor grid (its first three are the
// card's), extra for the editor's small switches.
struct FxEditorLayout
{
    std::vector<int> main;
    std::vector<int> extra;
};

struct DelayDivision
{
    float quarters;
    const char* name;
};

extern const std::array<DelayDivision, 16> delayDivisions;

// One record per parameter of the type, in parameter order, without ids; empty for 0 or a type
// outside the catalogue.
std::vector<ControlSpec> fxTypeControlTemplates (int type);
// The DELAY layout depends on its mode (0 Digital, 1 Tape, 2 BBD).
FxEditorLayout fxEditorLayout (int type, int delayMode);
// The templates bound to the slot's parameter ids, with the readouts of that slot.
std::vector<ControlSpec> fxSlotControlSpecs (int slot, int type);

// The cell height a control takes in the rack's grids: 32 for pie dials, 48 for small knobs,
// else 64 (the rack never builds compact controls).
int fxControlCellHeight (int sizeClass);

juce::String shiftFrequencyText (int slot, const juce::AudioProcessorValueTreeState& state);
juce::String delayTimeText (int slot, const juce::AudioProcessorValueTreeState& state);
// "1/8", "1/8." or "1/8d", "1/4T" ... -> the synced time's value, -1 for anything else.
float parseDelayDivision (const juce::String& text);
} // namespace vantorel
