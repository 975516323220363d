#pragma once

// Loops over one fixed slot's samples. wide: the inputs' choice (OscillatorRenderInputs::wide);
// the wide forms run only where the processor has AVX2, and every form gives the same result.

namespace vantorel::fixedslots
{
// left[n] += g x level[n] x value[n] x gl, and right with gr, each product in that order.
void addSlotSums (const float* level, const float* value, float g, float gl, float gr, int count, float* left,
                  float* right, bool wide) noexcept;

// Whether a slot's frame position (clamped to the table) moves by a frame or less at each
// sample, from last (below 0: none yet) on.
bool frameSteps (const float* position, int count, float lastFrame, float offset, float last,
                 bool wide) noexcept;

// -1 where a morph amount is above 0, else whether a position differs from the first (1) or
// not (0).
int morphOrMoves (const float* morph, const float* position, int count, bool wide) noexcept;
} // namespace vantorel::fixedslots
