#pragma once

#include "ui/editor/SectionSpec.h"

namespace vantorel
{
// The compact full-width strip under the filters: sub-oscillator, ring, pitch, unison stack,
// portamento, voicing and note blocks.
SectionSpec buildVoiceStripSpec();

// "STANDING": oscillators 1 to 3 in columns 0 to 2, then the filter and noise section and the
// voice strip across the whole rack.
RackSpec buildStandingRackSpec();
} // namespace vantorel
