#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of one stage oversampled twice. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels1At2 = filtercascade::shapeRow<1, 2>();
} // namespace vantorel
