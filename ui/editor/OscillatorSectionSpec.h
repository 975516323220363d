#pragma once

#include "ui/editor/SectionSpec.h"

namespace vantorel
{
// Oscillator section n (1..3): the display front with its four strip controls and three sends,
// and the TONE, UNI, PITCH and MORPH pages.
SectionSpec buildOscillatorSpec (int n);
} // namespace vantorel
