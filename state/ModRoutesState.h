#pragma once

#include "engine/modulation/ModulationMatrix.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vantorel
{
// The "MOD_MATRIX" element: one "ROUTE" per cell with an amount, plus the bypassed sources.
std::unique_ptr<juce::XmlElement> writeModMatrixElement (const ModulationMatrix& matrix);

// What a document's "MOD_MATRIX" holds, read before anything is applied.
struct ModRoutesReading
{
    juce::var routes { juce::Array<juce::var>() }; // one object per child, attributes as text
    juce::StringArray bypassedSources;
};

// A null element gives no routes and no bypassed source.
ModRoutesReading readModMatrixElement (const juce::XmlElement* modMatrix);

// Replaces every cell of the matrix from the route list. False, with no change, when routes is
// not an array. Bad routes are skipped and numbers clamped without a report.
bool restoreModMatrix (ModulationMatrix& matrix, const juce::var& routes);
} // namespace vantorel
