#pragma once

// The samples the oscillator displays draw: a built-in wavetable read at a phase and table
// position, before and after the oscillator's morph. Message thread (a wave that is not built
// yet is built on the spot).

namespace vantorel
{
// The unmorphed sample of wave 0..72 at phase 0..1 and table position 0..1; 0 when the bank
// cannot build the table.
float wavetableSampleAt (int wave, float phase, float position);

// The sample the oscillator plays at that phase and position with morph type 0..18 at amount.
float waveShapeAt (int wave, float phase, float position, int morphType, float morphAmount);
} // namespace vantorel
