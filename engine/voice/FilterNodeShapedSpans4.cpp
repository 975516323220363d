#include "engine/voice/FilterNodeShapedSpanKernels.h"

// The shaped side-pair spans of four stages, compiled apart from the other stage counts.

namespace vantorel
{
template int shapedSideSpan<4, 1> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
template int shapedSideSpan<4, 2> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
template int shapedSideSpan<4, 3> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
template int shapedSideSpan<4, 4> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
} // namespace vantorel
