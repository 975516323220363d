#pragma once

// The oscillator fine-tune knob's whole-semitone reading.

namespace vantorel
{
// Whole semitones of a fine-tune value, -100..100, the fraction dropped toward zero. The knob
// spans +-100.99 st in steps of 1/10000 st, so the remainder is the cents part.
int percentFromNormalised (float x) noexcept;
} // namespace vantorel
