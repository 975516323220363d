#include "engine/voice/FilterNodeShapedSpanKernels.h"

// The shaped side-pair spans of three stages, compiled apart from the other stage counts.

namespace vantorel
{
template int shapedSideSpan<3, 1> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
template int shapedSideSpan<3, 2> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
template int shapedSideSpan<3, 3> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
template int shapedSideSpan<3, 4> (FilterNodeState&, const FilterNodeBlock&, float*, float*, int, const float*, int,
                                   float) noexcept;
} // namespace vantorel
