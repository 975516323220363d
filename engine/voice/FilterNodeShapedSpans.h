#pragma once

#include "engine/voice/FilterNode.h"

namespace vantorel
{
// A span of the unoversampled side-pair cascades with a shape between stages (no hold or
// comb): the cascade kernel's samples, both channels of the cascade and of the side pair in
// registers, the drives and shapes per channel pair. Returns the samples run, or -1 where the
// stage or side responses are not one each and the caller's path applies.
template <int Stages, int Shape>
int shapedSideSpan (FilterNodeState& n, const FilterNodeBlock& block, float* left, float* right, int count,
                    const float* amounts, int amountStep, float amount) noexcept;
} // namespace vantorel
