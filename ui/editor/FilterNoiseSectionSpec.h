#pragma once

#include "ui/editor/SectionSpec.h"

// The full-width filter and noise section: per column n (1..3) a strip block with the filter's
// main knobs and a dark detail block whose tabs show the filter, its envelope, its feedback and
// the noise layer of the same column.

namespace vantorel
{
BlockSpec buildFilterStripBlock (int n);
BlockSpec buildFilterNoiseBlock (int n);

// The three detail blocks (span 4).
SectionSpec buildFilterSectionSpec();

// The three strip blocks (span 2).
SectionSpec buildNoiseSectionSpec();

// The filter section with both block lists merged: strip 1, detail 1, strip 2, detail 2, ...
SectionSpec buildFilterNoiseSpec();
} // namespace vantorel
