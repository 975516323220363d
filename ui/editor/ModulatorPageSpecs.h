#pragma once

#include "ui/modulators/ModulatorPanel.h"

#include <vector>

// The pages of the drawer's three modulator panels: the six LFOs; the four key trackers with
// the KEY and ZONES pages; and the nineteen envelope pages.

namespace vantorel
{
std::vector<ModulatorPanel::Entry> buildLfoEntries();
std::vector<ModulatorPanel::Entry> buildTrackerEntries();
std::vector<ModulatorPanel::Entry> buildEnvelopeEntries();

// The page of envelope `row` of the voice's envelope table.
ModulatorPanel::Entry buildEnvelopeEntry (int row, const juce::String& title, const juce::String& sourceId);
} // namespace vantorel
