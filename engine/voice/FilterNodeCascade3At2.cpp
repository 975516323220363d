#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of three stages oversampled twice. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels3At2 = filtercascade::shapeRow<3, 2>();
} // namespace vantorel
